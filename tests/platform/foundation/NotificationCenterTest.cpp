/*
 * Exercises the observer model: addObserver returns an ObserverToken whose lifetime is the
 * subscription, and post calls a name's observers in the order they were added, optionally only
 * for one sender. Dropping, moving or removing a token decides whether delivery goes on. An
 * observer that removes another during a post stops it at once, while one it adds is first called
 * on the next post. ObserverBag groups tokens, and a token outliving its center can still be
 * removed.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class NotificationTest : public ::testing::Test {
protected:
    NotificationCenter center;
};

TEST_F(NotificationTest, DeliversObjectToObserversOfTheNameInOrder) {
    std::vector<std::string> log;
    auto t1 = center.addObserver("kNotifyA", [&](const Notification& n) { log.push_back("1:" + n.object.stringValue()); });
    auto t2 = center.addObserver("kNotifyA", [&](const Notification& n) { log.push_back("2:" + n.userInfo["k"].stringValue()); });
    auto other = center.addObserver("kNotifyB", [&](const Notification&) { log.push_back("B"); });
    // The kNotifyB observer gets nothing, and the userInfo dictionary reaches the second observer
    // under key k.
    center.post("kNotifyA", Value("obj"), nullptr, Value{{"k", "info"}});
    EXPECT_EQ(log, (std::vector<std::string>{"1:obj", "2:info"}));
    EXPECT_EQ(center.observerCount("kNotifyA"), 2u);
}

TEST_F(NotificationTest, SenderFilter) {
    int fromA = 0, fromAny = 0;
    int a = 0, b = 0;
    // Registered with sender &a, this observer sees only the post from &a; the one without a
    // sender sees all three, the sender-less post included.
    auto t1 = center.addObserver("n", [&](const Notification&) { ++fromA; }, &a);
    auto t2 = center.addObserver("n", [&](const Notification&) { ++fromAny; });
    center.post("n", Value(), &a);
    center.post("n", Value(), &b);
    center.post("n");
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(fromAny, 3);
}

TEST_F(NotificationTest, DestroyedTokenIsNeverCalled) {
    int calls = 0;
    {
        auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
        center.post("n");
    }
    center.post("n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount("n"), 0u);

    ObserverToken moved;
    {
        auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
        // Moving hands over the subscription, so the moved-from token being destroyed at the end
        // of the block leaves delivery running.
        moved = std::move(token);
    }
    EXPECT_TRUE(moved.isActive());
    center.post("n");
    EXPECT_EQ(calls, 2);
    moved.remove();
    EXPECT_FALSE(moved.isActive());
    center.post("n");
    EXPECT_EQ(calls, 2);
}

TEST_F(NotificationTest, RemovalAndAdditionDuringAPost) {
    std::vector<std::string> log;
    std::optional<ObserverToken> second, self, added;
    auto first = center.addObserver("n", [&](const Notification&) {
        log.push_back("first");
        second.reset();  // removed before its turn in this post: not called
        if (!added)
            added = center.addObserver("n", [&](const Notification&) { log.push_back("added"); });
    });
    second = center.addObserver("n", [&](const Notification&) { log.push_back("second"); });
    self = center.addObserver("n", [&](const Notification&) {
        log.push_back("self");
        self.reset();  // removes itself while running
        log.push_back("self still running");
    });
    center.post("n");
    // second was reset before its turn, so it is skipped; added joined during this post but is
    // called only on the next one, after first, by which time second and self are gone.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "self", "self still running"}));
    log.clear();
    center.post("n");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "added"}));
}

TEST_F(NotificationTest, BagRemovesAllItsObserversAndTokensOutliveTheCenter) {
    int calls = 0;
    {
        ObserverBag bag;
        bag.observe("kNotifyRefreshRuler", [&](const Notification&) { ++calls; });
        bag.observe("kNotifyRefreshRuler", [&](const Notification&) { ++calls; });
        NotificationCenter::defaultCenter().post("kNotifyRefreshRuler");
        EXPECT_EQ(calls, 2);
    }
    NotificationCenter::defaultCenter().post("kNotifyRefreshRuler");
    EXPECT_EQ(calls, 2);

    ObserverToken orphan;
    {
        NotificationCenter local;
        orphan = local.addObserver("n", [&](const Notification&) { ++calls; });
    }
    orphan.remove();  // its center is gone: nothing to do, no crash
    EXPECT_FALSE(orphan.isActive());
}

} // namespace
