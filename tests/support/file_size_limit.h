#pragma once

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

namespace soltara::test {

/// A full disk without root: while it lives, writes that would take any file of this process past
/// `maxBytes` fail with EFBIG (SIGXFSZ is ignored, so they fail instead of killing the process); a
/// write that crosses the limit is cut short there. Both are restored when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t maxBytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = maxBytes;
        active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        EXPECT_TRUE(active) << "the file size limit could not be set";
    }
    ~FileSizeLimit()
    {
        if (active) {
            EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        }
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
    bool active = false;
};

}  // namespace soltara::test
