// The remote interface under sustained and hostile use: many requests over many connections, a
// flood without a request end, and a peer that never reads its replies.
#include <gtest/gtest.h>

#include <chrono>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/device_services.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

class RemoteSoak : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // No device: the program looks for one on a loopback port where nothing listens.
        load({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"), QStringLiteral("/IP"),
              QStringLiteral("127.0.0.1:1")});
        pass();
        ASSERT_NE(server().listeningPort(), 0);
    }

    remote::CommandServer& server() { return f.form->deviceServices().commandServer(); }

    std::unique_ptr<test::RemoteStation> connectStation()
    {
        auto station = std::make_unique<test::RemoteStation>(f, server().listeningPort());
        f.passUntil([&] { return server().state() == 2; }, std::chrono::seconds(10));
        EXPECT_EQ(server().state(), 2) << "accepted";
        return station;
    }

    void closeStation(std::unique_ptr<test::RemoteStation> station)
    {
        station->socket().disconnectFromHost();
        station.reset();
        f.passUntil([&] { return server().state() == 1; }, std::chrono::seconds(10));
        EXPECT_EQ(server().state(), 1) << "back to accepting";
    }
};

}  // namespace

TEST_F(RemoteSoak, TenThousandRequestsOverAHundredConnections)
{
    int answered = 0;
    for (int connection = 0; connection < 100; ++connection) {
        auto station = connectStation();
        for (int request = 0; request < 100; ++request) {
            answered += station->ask(request % 2 ? ">Is Connected\r" : ">IsFlashReady<Reset<x\r") ==
                        (request % 2 ? ">ERROR COM\r\n" : ">Yes<ERROR COM<Command not supported\r\n");
        }
        closeStation(std::move(station));
    }
    EXPECT_EQ(answered, 10000);
}

TEST_F(RemoteSoak, FloodsAndDeafPeersStayBounded)
{
    // A request of a mebibyte without a carriage return: refused once it outgrows the bound, the
    // rest of it dropped, and the request after it served.
    auto station = connectStation();
    station->socket().write(">" + QByteArray(1024 * 1024, 'x'));
    station->socket().flush();
    QByteArray refusal;
    for (int i = 0; i < 1200; ++i) {
        pass();
        station->socket().waitForBytesWritten(0);
        refusal += station->socket().readAll();
    }
    EXPECT_EQ(refusal, ">ERROR Exception: request too long\r\n");
    EXPECT_EQ(station->ask(">Is Connected\r"), ">ERROR COM\r\n");

    // A peer that sends requests and never reads: it is served as long as it stays, then the next.
    for (int i = 0; i < 2000; ++i) {
        station->socket().write(">Reset\r");
        pass();
    }
    closeStation(std::move(station));
    auto next = connectStation();
    EXPECT_EQ(next->ask(">Is Connected\r"), ">ERROR COM\r\n");
}

TEST_F(RemoteSoak, APeerThatLeavesAMebibyteOfRepliesUnreadIsClosed)
{
    auto station = connectStation();
    station->socket().setReadBufferSize(1024);  // the station stops reading once this is full
    // Every command of this request adds a reply part ten times its size.
    QByteArray request = ">x";
    while (request.size() < 60000) {
        request += "<x";
    }
    request += "\r";
    for (int sent = 0; sent < 200 && server().state() != 1; ++sent) {
        station->socket().write(request);
        for (int i = 0; i < 500 && server().state() == 2; ++i) {
            pass();
            station->socket().waitForBytesWritten(0);
        }
        pass();  // the reply
    }
    EXPECT_EQ(server().state(), 1) << "closed; the next station may come";
    EXPECT_TRUE(f.debugText().contains("the peer does not read its replies")) << f.debugText().toStdString();
    auto next = connectStation();
    EXPECT_EQ(next->ask(">Is Connected\r"), ">ERROR COM\r\n");
}

}  // namespace soltara
