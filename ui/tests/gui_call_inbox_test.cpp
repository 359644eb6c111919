// SPDX-License-Identifier: MIT
// The inbox that carries the window's calls from the job's thread: calls posted from
// another thread run on the GUI thread in the order they were posted, also between two
// inboxes (the track map's and the form's) while one call is still running, and calls still
// queued when the inbox goes away are dropped unrun, their captures destroyed (that
// is what releases a job waiting on a prompt when its window closes).
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/gui_call_inbox.h"

namespace rz::test {

class GuiCallInboxTest : public QObject {
  Q_OBJECT
 private slots:
  void callsFromAnotherThreadRunOnTheGuiThreadInOrder();
  void callsToTwoInboxesKeepTheirOrder();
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

// As a job does: a track fact to the map's inbox, then a line to the form's inbox that
// it waits for, and so on. The next fact is posted while the form's inbox is still
// running the line; it must still run before the next line.
void GuiCallInboxTest::callsToTwoInboxesKeepTheirOrder() {
  QObject owner;
  auto* map = new GuiCallInbox(&owner);
  auto* form = new GuiCallInbox(&owner);
  std::vector<int> order;
  std::mutex m;
  std::condition_variable cv;
  int handled = 0;
  constexpr int kRounds = 50;
  std::thread job([&] {
    for (int i = 0; i < kRounds; ++i) {
      map->Post([&order, i] { order.push_back(2 * i); });
      form->Post([&, i] {
        order.push_back(2 * i + 1);
        {
          std::lock_guard<std::mutex> lock(m);
          ++handled;
        }
        cv.notify_one();
        // Give the job time to post its next calls while this one is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return handled == i + 1; });
    }
  });
  QTRY_COMPARE(order.size(), size_t{2 * kRounds});
  job.join();
  for (int i = 0; i < 2 * kRounds; ++i) QCOMPARE(order[static_cast<size_t>(i)], i);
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
