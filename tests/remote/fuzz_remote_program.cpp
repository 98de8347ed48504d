// Any bytes from a remote station, over TCP into the whole program whose device is the virtual device:
// the request assembler and the command dispatcher with every feature's commands behind them. Every
// reply is one line of 7-bit ASCII that starts with ">" and ends with CR LF, and the interface keeps
// listening. Slashes in the input become "_", so that files named in
// requests land in the temporary folder the target works in.
#include <sanitizer/lsan_interface.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "../support/program_fixture.h"
#include "app/device_services.h"

namespace {

using namespace soltara;

/// Passes per input at most: enough for a request split over several reads and its reply, and for
/// the short operations of the virtual device at its fast time scale.
constexpr int kMaxPasses = 40;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_remote_program: %s\n", what);
        std::abort();
    }
}

struct Station
{
    Station()
    {
        QDir::setCurrent(work.path());
        sim::DeviceOptions options;
        options.timeScale = 0.01;  // resets, updates and recordings end within an input's passes
        device = test::startTcpDevice(options);
        program.startUnattended({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"),
                                 QStringLiteral("/IP"), test::hostOf(*device)});
        check(program.passUntilConnected(), "the program does not reach the virtual device");
        for (int i = 0; i < 10 && server().listeningPort() == 0; ++i) {
            program.pass();
        }
        check(server().listeningPort() != 0, "the remote interface does not listen");
    }

    remote::CommandServer& server() { return program.form->deviceServices().commandServer(); }

    void connect()
    {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), server().listeningPort());
        check(socket->waitForConnected(2000), "the station cannot connect");
        for (int i = 0; i < 10 && server().connectionDescriptor() < 0; ++i) {
            program.pass();
        }
        check(server().connectionDescriptor() >= 0, "the connection is not accepted");
    }

    /// Bytes the server has not read from its connection yet.
    int unread() const
    {
        int count = 0;
        const int descriptor = program.form->deviceServices().commandServer().connectionDescriptor();
        return descriptor >= 0 && ::ioctl(descriptor, FIONREAD, &count) == 0 ? count : 0;
    }

    bool settled()
    {
        return socket->bytesToWrite() == 0 && unread() == 0 && server().state() == 2 &&
               !program.form->deviceServices().runningOperations().running();
    }

    QTemporaryDir work;
    std::unique_ptr<sim::VirtualDevice> device;
    test::Program program;
    std::unique_ptr<QTcpSocket> socket;
};

/// Whether the bytes are whole replies: lines of 7-bit ASCII that start with ">" and end with CR LF,
/// or a bare CR LF for a request whose commands add no part.
bool wholeReplies(const QByteArray& replies)
{
    qsizetype start = 0;
    while (start < replies.size()) {
        const qsizetype end = replies.indexOf("\r\n", start);
        if (end < 0 || (end > start && replies.at(start) != '>')) {
            return false;
        }
        for (qsizetype i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(replies.at(i));
            if (c >= 0x80 || c == '\r' || c == '\n') {
                return false;
            }
        }
        start = end + 2;
    }
    return true;
}

Station* station = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt and fontconfig keep blocks of their start-up that leak checks report; what the inputs
    // allocate afterwards is still checked.
    __lsan_disable();
    new QApplication(*argc, *argv);
    station = new Station;
    station->connect();
    station->socket->write(">Is Connected\r");
    for (int pass = 0; pass < 20; ++pass) {
        station->program.pass();
        station->socket->waitForReadyRead(5);
    }
    station->socket->readAll();
    station->program.form->grab();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static unsigned inputs = 0;
    if (station->socket->state() != QAbstractSocket::ConnectedState) {
        station->connect();
    }
    QByteArray request(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    request.replace('/', '_');
    station->socket->write(request);
    station->socket->flush();

    QByteArray replies;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        station->program.pass();
        station->socket->waitForBytesWritten(0);
        station->socket->waitForReadyRead(0);
        replies += station->socket->readAll();
        // A request is answered in the pass after the one that took it.
        if (pass >= 1 && station->settled() && (replies.isEmpty() || replies.endsWith("\r\n"))) {
            break;
        }
    }
    // A reply still being written at the bound is checked as far as it goes.
    const qsizetype complete = replies.lastIndexOf("\r\n");
    check(wholeReplies(replies.left(complete < 0 ? 0 : complete + 2)), "a malformed reply");
    check(station->server().listeningPort() != 0, "the remote interface stopped listening");

    // Exports and recordings pile up in the working folder otherwise.
    if (++inputs % 256 == 0) {
        for (const QString& file : QDir(station->work.path()).entryList(QDir::Files)) {
            QFile::remove(station->work.filePath(file));
        }
    }
    return 0;
}
