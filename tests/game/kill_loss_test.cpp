// A busy station killed by SIGKILL at a random moment, at speeds 1, 20 and 200: what the next start
// reads lacks at most the change of the promised span (one real second, at most ten game seconds)
// plus the disk's commit time. The game runs in a child process paced to the real clock and tells
// the parent, through a pipe, every record text it hands to the store (with a hash) and the game
// time at which each record became changed; after the kill the parent reads the store and measures,
// per record, how long ago its oldest change that the store lacks was made.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/Enums.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "game/Game.h"
#include "persistence/SaveComponent.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"

namespace terminus::testing {
namespace {

// The buildings record of a station with every room built, so that income changes records often.
std::string FullStation() {
    auto items = [](std::initializer_list<int> ids, int level) {
        std::string out;
        for (int id : ids)
            out += (out.empty() ? "" : ",") +
                ("{\"_id\":" + std::to_string(id) + ",\"_level\":" + std::to_string(level) + ",\"_leftBuildTime\":0}");
        return out;
    };
    auto room = [](int level, const std::string& list) {
        return "{\"_level\":" + std::to_string(level) + ",\"_leftBuildTime\":0,\"_unclaimedIncome\":0,\"_items\":[" + list + "]}";
    };
    std::string rooms;
    for (int id = 1; id <= 20; ++id) {
        std::string r;
        if (id == ToInt(EnumRoomID::Parking)) r = room(1, items({0}, 16) + "," + items({1}, 6) + "," + items({2}, 27));
        else if (IsTransportRoom(id)) r = room(10, items({0, 1, 2, 3}, 5));
        else if (id == ToInt(EnumRoomID::Security)) r = room(1, items({0, 1, 2, 3, 4, 5}, 5));
        else if (id >= 14 && id <= 19) {
            std::string goods;
            for (int g = 1; g <= (id == 14 ? 6 : 5); ++g) goods += (goods.empty() ? "" : ",") + items({id * 100 + g}, 2);
            r = room(1, goods);
        } else if (id == ToInt(EnumRoomID::TransportStation)) r = room(12, "");
        rooms += (rooms.empty() ? "" : ",") + ("\"" + std::to_string(id) + "\":" + r);
    }
    return "{\"BuildingSaveDataDic\":{" + rooms + "}}";
}

uint64_t Hash(const std::string& text) { return std::hash<std::string>{}(text); }

void Say(int fd, const std::string& line) {
    const std::string l = line + "\n";
    for (size_t done = 0; done < l.size();) {
        const ssize_t n = ::write(fd, l.data() + done, l.size() - done);
        if (n <= 0) ::_exit(4);
        done += static_cast<size_t>(n);
    }
}

double Now() { return MyGameEntry::Time().Time(); }

// Hands every record to the store as the game does, telling the pipe what it handed on.
class TellingSaveHelper : public DefaultSaveHelper {
public:
    TellingSaveHelper(int fd, std::map<std::string, bool>& handed) : _fd(fd), _handed(handed) {}
    bool Save(SaveData& record) override {
        Say(_fd, fmt::format("S {} {} {:.6f}", record.TypeName(), Hash(json::Dump(record.ToJson())), Now()));
        _handed[record.TypeName()] = true;
        return DefaultSaveHelper::Save(record);
    }

private:
    int _fd;
    std::map<std::string, bool>& _handed;
};

// The child: plays the station, paced to the real clock, until it is killed.
[[noreturn]] void PlayUntilKilled(int fd, const std::string& dataDir, float speed) {
    log::SetLevel(log::Level::Error);
    GameOptions o;
    o.dataDir = dataDir;
    o.seed = 5;
    o.speed = speed;
    Game game(o);
    std::string error;
    if (!game.Start(error)) ::_exit(2);
    std::map<std::string, bool> handed, dirty;
    double lastStep = 0;
    game.RunScriptStep([&] {
        SaveComponent::Get().SetSaveHelper(std::make_unique<TellingSaveHelper>(fd, handed));
        // After every step: records that became changed since the last one (or again after being
        // handed on), with the time of the step before, when they were still as handed.
        static int key;
        FrameHooks::Get().Add(FramePhase::FrameEnd, &key, [&](float, float) {
            for (const auto& r : SaveComponent::Get().Manager().Records()) {
                const std::string name = r->TypeName();
                const bool now = r->IsDataChanged() || r->HasPendingWrite();
                if (now && (!dirty[name] || handed[name])) Say(fd, fmt::format("D {} {:.6f}", name, lastStep));
                dirty[name] = now;
                handed[name] = false;
            }
            lastStep = Now();
            Say(fd, fmt::format("F {:.6f}", lastStep));
        });
    });
    if (!game.RunUntilGame(error)) ::_exit(3);
    // Warm-up at full pace: passengers arrive and the income flows.
    for (int i = 0; i < static_cast<int>(20 * 60 / speed) + 1; ++i) game.Frame();
    Say(fd, "G");
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    for (;;) {
        game.Frame();
        next += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(next);
    }
}

struct Stream {
    struct Line {
        char kind;
        std::string record;
        uint64_t hash = 0;
        double t = 0;
    };
    std::vector<Line> lines;
    double lastStep = 0;

    void Parse(const std::string& text) {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            std::istringstream w(l);
            Line line{};
            w >> line.kind;
            if (line.kind == 'S') w >> line.record >> line.hash >> line.t;
            else if (line.kind == 'D') w >> line.record >> line.t;
            else if (line.kind == 'F') w >> line.t;
            if (w.fail() && line.kind != 'G') continue; // a line cut short by the kill
            if (line.kind == 'F') lastStep = line.t;
            lines.push_back(line);
        }
    }
    // Game seconds since the oldest change of `record` that the stored text lacks (0 when it lacks none).
    double Loss(const std::string& record, uint64_t stored, double killedAt, bool& known) const {
        long from = -1; // the stored text as handed on; -1: as it was loaded
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == 'S' && lines[i].record == record && lines[i].hash == stored) from = static_cast<long>(i);
        known = from >= 0;
        for (size_t i = static_cast<size_t>(from + 1); i < lines.size(); ++i)
            if (lines[i].kind == 'D' && lines[i].record == record) return killedAt - lines[i].t;
        return 0;
    }
};

TEST(KillLossTest, AKilledStationLosesAtMostThePromisedSpanAtSpeeds1_20_200) {
    std::mt19937 rng(2024);
    for (float speed : {1.0f, 20.0f, 200.0f}) {
        double largest = 0;
        const int kills = 4;
        for (int k = 0; k < kills; ++k) {
            TempDir dir("terminus_kill");
            {
                KvStore store;
                ASSERT_TRUE(store.Open((dir.path / "save.db").string()));
                ASSERT_TRUE(store.Save("BuildingSaveData", FullStation()));
            }
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(fds[0]);
                PlayUntilKilled(fds[1], dir.path.string(), speed);
            }
            ::close(fds[1]);
            // Reads until the warm-up is over, then kills at a random moment of the paced play.
            std::string text;
            char buf[65536];
            auto readSome = [&] {
                const ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n > 0) text.append(buf, static_cast<size_t>(n));
                return n > 0;
            };
            // A child that hangs before the station is killed after a minute.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (text.find("\nG\n") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
                pollfd p{fds[0], POLLIN, 0};
                if (::poll(&p, 1, 1000) > 0 && !readSome()) break;
            }
            if (text.find("\nG\n") == std::string::npos) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                ::close(fds[0]);
                FAIL() << "the child did not reach the station";
            }
            const auto killAt =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(std::uniform_int_distribution<int>(600, 2000)(rng));
            std::thread reader([&] {
                while (readSome()) {}
            });
            std::this_thread::sleep_until(killAt);
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            reader.join();
            ::close(fds[0]);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;

            Stream stream;
            stream.Parse(text);
            const double killedAt = stream.lastStep + speed / 60.0; // a step may have been under way
            KvStore store;
            ASSERT_TRUE(store.Open((dir.path / "save.db").string())) << store.LastError();
            int records = 0;
            for (const std::string& key : store.Keys()) {
                if (key.find(".corrupt.") != std::string::npos) ADD_FAILURE() << "a record was set aside: " << key;
                if (key.find("Save") == std::string::npos) continue;
                bool known = false;
                const double loss = stream.Loss(key, Hash(*store.Load(key)), killedAt, known);
                largest = std::max(largest, loss);
                ++records;
                // The promise: handed on within one real second and ten game seconds of the first
                // unsaved change; a quarter of a real second more for the disk to commit it.
                const double bound = std::min(static_cast<double>(speed), SaveData::kGameSecondsCap) + 0.25 * speed + speed / 60.0;
                EXPECT_LE(loss, bound) << key << " at speed " << speed << ", kill " << k;
            }
            EXPECT_GE(records, 10) << "every record is stored";
        }
        std::printf("speed %g: %d kills, largest loss %.2f game s\n", static_cast<double>(speed), kills, largest);
        RecordProperty("largest_loss_speed_" + std::to_string(static_cast<int>(speed)), std::to_string(largest));
    }
}

} // namespace
} // namespace terminus::testing
