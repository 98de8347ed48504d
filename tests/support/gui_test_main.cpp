// gtest main for tests that need widgets: one QApplication for the whole binary, offscreen
// unless a display platform was chosen on purpose (test discovery runs outside CTest's environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
#if defined(__SANITIZE_THREAD__)
    // Qt's pool keeps its task queue under a lock ThreadSanitizer cannot see (Qt is not built with
    // it), and the raster engine's parallel fills would have two pooled threads take tasks from it
    // at once. One pooled thread leaves nothing to report there; the login check still runs on it.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
