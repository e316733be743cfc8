// Work given up on (abandoned, or its receiver gone) stops its key derivation at once: the
// helper program deriving it, stopped here so that it could never finish by itself, is ended and
// reaped, and the work on its worker ends. The result is never delivered.
#include "common/background_work.h"
#include "helper_processes.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/derive/helper_deriver.h"

#include <QTest>

#include <atomic>
#include <csignal>
#include <memory>

using namespace veilnote;

class BackgroundWorkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(derive::useHelperProgram(VEILNOTE_DERIVE_PROGRAM), derive::HelperFault::none);
    }
    void cleanupTestCase() { derive::stopUsingHelperProgram(); }

    void workGivenUpOnStopsItsDerivation_data() {
        QTest::addColumn<bool>("receiverGoes");
        QTest::newRow("abandoned") << false;
        QTest::newRow("its receiver gone") << true;
    }
    void workGivenUpOnStopsItsDerivation() {
        QFETCH(bool, receiverGoes);
        auto receiver = std::make_unique<QObject>();
        auto keyMade = std::make_shared<std::atomic<bool>>(false);
        bool delivered = false;
        // 256 MiB in 16 passes, one lane: seconds of work at least.
        WorkTicket ticket = startWork(
            receiver.get(),
            [keyMade] {
                HeldKey* key = deriveHeldKey("pw", 256 << 10, 16, 1);
                *keyMade = key != nullptr;
                releaseHeldKey(key);
                return 0;
            },
            [&delivered](int) { delivered = true; });
        pid_t helper = 0;
        QTRY_VERIFY_WITH_TIMEOUT((helper = test::helperHolding(128 << 10)) != 0, 120000);
        ::kill(helper, SIGSTOP);

        if (receiverGoes) {
            receiver.reset();
        } else {
            ticket.abandon();
        }
        QTRY_COMPARE_WITH_TIMEOUT(workInProgress(), 0, 120000);
        QVERIFY(test::helpersOfMine().empty());
        QVERIFY(!*keyMade);
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }
};

QTEST_MAIN(BackgroundWorkTest)
#include "background_work_test.moc"
