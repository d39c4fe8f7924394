#include "dbengine/serve/BasicAuth.h"

#include "dbengine/serve/CredentialCache.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Basic authentication alone: what is told at once, what the checker tells, and the
// bounds of the checker and of the cache of accepted logins.
namespace {

using dbengine::BasicAuth;
using dbengine::CredentialCache;
using Verdict = BasicAuth::Verdict;

// prometheus:Sesame-Ledger-9, at bcrypt's lowest cost.
constexpr const char* LedgerHash = "$2b$04$3gT1rg/m2P78u5douE1HY.aZ5.dS4VLkgdooy2AO/i5vFcwPX6ut6";
constexpr const char* Ledger = "Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk=";
constexpr const char* WrongLedger = "Basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTg="; // ...-8

BasicAuth::Client ClientNumber(unsigned char n) {
    BasicAuth::Client client{};
    client[0] = 2;
    client[4] = n;
    return client;
}

// The verdict on `header` as the server reaches it: at once, or from the checker.
Verdict Decide(BasicAuth& auth, const std::string& header, const BasicAuth::Client& client = {}) {
    const Verdict now = auth.Check(header);
    if (now != Verdict::Unchecked) {
        return now;
    }
    std::promise<Verdict> checked;
    if (!auth.Queue(header, client, [&checked](Verdict verdict) { checked.set_value(verdict); })) {
        return Verdict::Busy;
    }
    return checked.get_future().get();
}

TEST(BasicAuthTest, OnlyTheRightUserAndPasswordPass) {
    BasicAuth auth(std::map<std::string, std::string>{{"prometheus", LedgerHash}});
    struct Case {
        std::string header;
        Verdict verdict;
    };
    const Case cases[] = {
        {Ledger, Verdict::Accepted},
        {"basic cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk=", Verdict::Accepted}, // the scheme ignores case
        {WrongLedger, Verdict::Refused},
        {"Basic b3RoZXI6U2VzYW1lLUxlZGdlci05", Verdict::Refused},         // other:Sesame-Ledger-9
        {"Basic cHJvbWV0aGV1c1Nlc2FtZS1MZWRnZXItOQ==", Verdict::Refused}, // no colon
        {"Basic cHJvbWV0aGV1czpTZXNhbWUA", Verdict::Refused},             // a NUL in the password
        {"Basic !!!!", Verdict::Refused},
        {"Bearer cHJvbWV0aGV1czpTZXNhbWUtTGVkZ2VyLTk=", Verdict::Refused},
        {"", Verdict::Refused},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(Decide(auth, each.header), each.verdict) << each.header;
    }
    EXPECT_TRUE(BasicAuth::IsHash(LedgerHash));
    EXPECT_FALSE(BasicAuth::IsHash(std::string(LedgerHash).replace(4, 2, "99")));
}

TEST(BasicAuthTest, ALoginBcryptAcceptedIsKnownAtOnceAfterwardsAndAWrongOneIsNot) {
    BasicAuth auth(std::map<std::string, std::string>{{"prometheus", LedgerHash}});
    EXPECT_EQ(auth.Check(Ledger), Verdict::Unchecked);
    EXPECT_EQ(Decide(auth, Ledger), Verdict::Accepted);
    EXPECT_EQ(auth.Check(Ledger), Verdict::Accepted);
    EXPECT_EQ(Decide(auth, WrongLedger), Verdict::Refused);
    EXPECT_EQ(auth.Check(WrongLedger), Verdict::Unchecked);
}

TEST(BasicAuthTest, EveryCheckRunsOnTheCheckersOneThread) {
    BasicAuth auth(std::map<std::string, std::string>{{"prometheus", LedgerHash}});
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> done = 0;
    for (unsigned char client = 0; client < 4; ++client) {
        ASSERT_TRUE(auth.Queue(WrongLedger, ClientNumber(client), [&](Verdict) {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++done;
        }));
    }
    auth.Stop();
    EXPECT_EQ(done, 4);
    EXPECT_EQ(threads.size(), 1U);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);
}

// Keeps the checker's thread on a first check until released, so that the checks queued
// meanwhile wait.
class HeldChecker {
public:
    explicit HeldChecker(BasicAuth& auth) {
        // The checker holds a share of the release of its own, which outlives this.
        EXPECT_TRUE(auth.Queue(WrongLedger, ClientNumber(200), [this, released = released_](Verdict) {
            started_.set_value();
            released.wait();
        }));
        started_.get_future().wait();
    }
    ~HeldChecker() { Release(); }
    void Release() {
        if (!done_) {
            done_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> started_;
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool done_ = false;
};

TEST(BasicAuthTest, OneClientHasABoundedShareOfTheChecker) {
    BasicAuth auth(std::map<std::string, std::string>{{"prometheus", LedgerHash}},
                   {.queued = 32, .per_client = 2});
    HeldChecker held(auth);
    std::atomic<int> refused = 0;
    const auto count = [&refused](Verdict verdict) { refused += verdict == Verdict::Refused ? 1 : 0; };
    EXPECT_TRUE(auth.Queue(WrongLedger, ClientNumber(1), count));
    EXPECT_TRUE(auth.Queue(WrongLedger, ClientNumber(1), count));
    EXPECT_FALSE(auth.Queue(WrongLedger, ClientNumber(1), count));
    EXPECT_TRUE(auth.Queue(WrongLedger, ClientNumber(2), count));
    held.Release();
    // The end waits for the check under way; the rest are refused, checked or not.
    auth.Stop();
    EXPECT_EQ(refused, 3);
    EXPECT_FALSE(auth.Queue(Ledger, ClientNumber(3), count));
}

TEST(BasicAuthTest, TheChecksWaitingAreBoundedInAll) {
    BasicAuth auth(std::map<std::string, std::string>{{"prometheus", LedgerHash}},
                   {.queued = 2, .per_client = 8});
    HeldChecker held(auth);
    int taken = 0;
    for (unsigned char client = 0; client < 6; ++client) {
        taken += auth.Queue(WrongLedger, ClientNumber(client), [](Verdict) {}) ? 1 : 0;
    }
    EXPECT_EQ(taken, 2);
}

// A client's second check waits for every other client's first.
TEST(BasicAuthTest, TheCheckerTakesClientsByTurns) {
    BasicAuth auth(std::map<std::string, std::string>{{"prometheus", LedgerHash}});
    HeldChecker held(auth);
    std::mutex mutex;
    std::string order;
    std::latch checked(5);
    const auto record = [&](char label) {
        return [&, label](Verdict) {
            {
                const std::lock_guard lock(mutex);
                order += label;
            }
            checked.count_down();
        };
    };
    for (const char label : std::string("aaabc")) {
        ASSERT_TRUE(auth.Queue(WrongLedger, ClientNumber(static_cast<unsigned char>(label)), record(label)));
    }
    held.Release();
    checked.wait();
    EXPECT_EQ(order, "abcaa");
}

TEST(CredentialCacheTest, KeepsTheLoginsUsedMostRecently) {
    CredentialCache cache;
    for (std::size_t i = 0; i < CredentialCache::Capacity; ++i) {
        cache.Add("user" + std::to_string(i), "secret");
    }
    EXPECT_TRUE(cache.Contains("user0", "secret"));
    cache.Add("newcomer", "secret");
    EXPECT_TRUE(cache.Contains("newcomer", "secret"));
    EXPECT_TRUE(cache.Contains("user0", "secret"));
    // user1 had been used least recently.
    EXPECT_FALSE(cache.Contains("user1", "secret"));
    EXPECT_TRUE(cache.Contains("user2", "secret"));
    // The user and the password are told apart.
    EXPECT_FALSE(cache.Contains("user2", "Secret"));
    EXPECT_FALSE(cache.Contains("user", "2secret"));
}

} // namespace
