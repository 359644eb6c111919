// The inbox that carries the window's calls from the job's thread: calls posted from
// another thread run on the GUI thread in the order they were posted, and calls still
// queued when the inbox goes away are dropped unrun, their captures destroyed (that
// is what releases a job waiting on a prompt when its window closes).
#include <QtTest>
#include <memory>
#include <thread>
#include <vector>

#include "ui/gui_call_inbox.h"

namespace rz::test {

class GuiCallInboxTest : public QObject {
  Q_OBJECT
 private slots:
  void callsFromAnotherThreadRunOnTheGuiThreadInOrder();
  void queuedCallsAreDroppedUnrunWithTheInbox();
};

void GuiCallInboxTest::callsFromAnotherThreadRunOnTheGuiThreadInOrder() {
  QObject owner;
  auto* inbox = new GuiCallInbox(&owner);
  std::vector<int> order;
  bool allOnGuiThread = true;
  QThread* gui = QThread::currentThread();
  std::thread poster([&] {
    for (int i = 0; i < 200; ++i) {
      inbox->Post([&, i] {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == gui;
        order.push_back(i);
      });
    }
  });
  poster.join();
  QTRY_COMPARE(order.size(), size_t{200});
  for (int i = 0; i < 200; ++i) QCOMPARE(order[static_cast<size_t>(i)], i);
  QVERIFY(allOnGuiThread);
}

void GuiCallInboxTest::queuedCallsAreDroppedUnrunWithTheInbox() {
  auto owner = std::make_unique<QObject>();
  auto* inbox = new GuiCallInbox(owner.get());
  int runs = 0;
  auto capture = std::make_shared<int>(0);
  std::weak_ptr<int> watch = capture;
  std::thread poster([&, c = std::move(capture)]() mutable {
    inbox->Post([&runs, c] { ++runs; });
    inbox->Post([&runs, c] { ++runs; });
    c.reset();
  });
  poster.join();
  QVERIFY(!watch.expired());  // held by the queued calls
  owner.reset();              // the inbox goes with its owner, before any event ran
  QVERIFY(watch.expired());
  QCoreApplication::processEvents();
  QCOMPARE(runs, 0);
}

}  // namespace rz::test

QTEST_MAIN(rz::test::GuiCallInboxTest)
#include "gui_call_inbox_test.moc"
