/*
 * Runs a read as a chain of callbacks around one shared Reading. sayQueue hands out the queue,
 * answered sorts the outcome, and a failure rewrites the queue and says it again, directly or
 * after a restart, until finish delivers the result. The queue holds only what is still to be said
 * and is never empty when handed out.
 */
#include "Sources/Quendra/ReadAloud/PieceReader.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"

#include <algorithm>
#include <memory>

namespace quendra::PocketRead {
namespace {

constexpr int kSmallestCut = 40, kCutBelow = 80, kMostRetries = 1;

// Must be owned by a shared_ptr: the callbacks hold the references that keep it alive once read
// has returned.
struct Reading : std::enable_shared_from_this<Reading> {
    ReadSteps steps;
    std::function<void(ReadResult)> done;
    std::vector<Piece> queue;
    std::size_t total = 0;
    ReadResult result;
    // Set back to false whenever a failed piece changes the queue, so a voice that did start gets
    // a new try if it later cannot.
    bool startRetried = false;

    void sayQueue() {
        steps.say(queue, [self = shared_from_this()](Outcome outcome) { self->answered(std::move(outcome)); });
    }

    // Moves both the callback and the result out, so it may run only once per read.
    void finish(bool stopped) {
        result.stopped = stopped;
        auto finished = std::move(done);
        finished(std::move(result));
    }

    void restartThen(std::vector<Piece> next) {
        ++result.restarts;
        steps.restart([self = shared_from_this(), next = std::move(next)]() mutable {
            self->queue = std::move(next);
            self->sayQueue();
        });
    }

    void skip(const std::string& text) {
        result.skipped.push_back(text);
        if (steps.skipped) steps.skipped(text);
    }

    void answered(Outcome outcome) {
        using Kind = Outcome::Kind;
        switch (outcome.kind) {
        case Kind::finished: return finish(false);
        case Kind::stopped: return finish(true);
        case Kind::notStarted: return notStarted(outcome.reason);
        case Kind::failed: return failed(outcome.index, outcome.reason);
        }
    }

    // The whole queue is kept for the second try, as nothing of it was said. Giving up still
    // finishes with stopped false; the skipped texts tell the difference.
    void notStarted(const std::string& reason) {
        const std::string count = std::to_string(queue.size()) + " of " + std::to_string(total) + " pieces";
        if (!startRetried) {
            steps.log("Pocket could not start (" + reason + "); starting the voice afresh for the last " + count);
            startRetried = true;
            return restartThen(queue);
        }
        steps.log("Pocket could not start again (" + reason + "); skipped the last " + count);
        for (const auto& piece : queue) skip(piece.text);
        finish(false);
    }

    void failed(int index, const std::string& reason) {
        // The clamp needs a queue with at least one piece. Pieces before this one were said and
        // are dropped.
        const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(queue.size()) - 1));
        const Piece piece = queue[at];
        std::vector<Piece> rest(queue.begin() + static_cast<std::ptrdiff_t>(at) + 1, queue.end());
        const int heavy = weight(piece.text);
        // A weight of 200 asks for cuts of 100, while 79 asks for 40 and not 39, so the size never
        // falls below 40.
        const auto smaller = cut(piece.text, heavy < kCutBelow ? kSmallestCut : heavy / 2);
        // Retries 0 and 1 may be cut, which makes pieces with 2 that may not. A piece that cut
        // cannot split goes straight on to the next step.
        if (!piece.afresh && piece.retries <= kMostRetries && smaller.size() >= 2) {
            steps.log("Pocket failed in a piece (" + reason + "); saying it again in " + std::to_string(smaller.size()) +
                      " smaller pieces");
            std::vector<Piece> next;
            for (const auto& text : smaller) next.push_back({text, piece.retries + 1, false});
            next.insert(next.end(), rest.begin(), rest.end());
            queue = std::move(next);
            startRetried = false;
            return sayQueue();
        }
        // A restart spent on a voice that could not start counts here too, so a piece that fails
        // after one is skipped without another.
        if (!piece.afresh && result.restarts == 0) {
            steps.log("Pocket failed in a piece again (" + reason +
                      "); starting the voice afresh and trying that piece once more");
            std::vector<Piece> next{{piece.text, piece.retries, true}};
            next.insert(next.end(), rest.begin(), rest.end());
            startRetried = false;
            return restartThen(std::move(next));
        }
        steps.log("Pocket failed in a piece after cutting it smaller and starting afresh (" + reason + "); skipped it (" +
                  std::to_string(unicode::characterCount(piece.text)) + " chars), Pocket reads on with " +
                  std::to_string(rest.size()) + " more");
        skip(piece.text);
        if (rest.empty()) return finish(false);
        queue = std::move(rest);
        startRetried = false;
        sayQueue();
    }
};

}  // namespace

void read(const std::vector<std::string>& pieces, ReadSteps steps, std::function<void(ReadResult)> done) {
    if (pieces.empty()) return done({});
    auto reading = std::make_shared<Reading>();
    reading->steps = std::move(steps);
    reading->done = std::move(done);
    for (const auto& text : pieces) reading->queue.push_back({text, 0, false});
    reading->total = reading->queue.size();
    reading->sayQueue();
}

}  // namespace quendra::PocketRead
