// Compiled into every test program: Qt's global thread pool keeps one thread, which never
// expires, from the construction of the application on.
//
// Why: Qt's raster engine cuts every fill of more than about a hundred spans into pieces for
// that pool and waits for them, unless it paints on one of the pool's own threads (see
// controls::paintedOffThread). A walk through the window paints it thousands of times: every
// piece woke a thread, and every thread that ran dry read the clock for its expiry before it
// slept again: hundreds of thousands of reads in one focus test, nearly all of its clock reads. On
// two loaded cores the main thread waited at every fill until several threads had been scheduled,
// and a clock that is slow to read (libfaketime) was read once per piece. One thread takes the
// pieces in turn and, never expiring, sleeps without a deadline: the pixels are the same, a fill
// wakes one thread, and an idle pool reads no clock. Nothing a test checks depends on how many
// threads paint.
#include <QCoreApplication>
#include <QThreadPool>

namespace {

void paintOnOneThread()
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(paintOnOneThread)
