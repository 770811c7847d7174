/*
 * Builds the merge tree by keeping, for each active cluster, the closest cluster of lower id, and
 * a heap ordered by those distances. run takes the smallest entry, merges the pair into a new id
 * and updates the heap and the linked list of active ids, until one cluster is left. Distances
 * stay squared until the rows are written, since the order is the same. The exported function
 * checks the arguments, runs one CentroidLinkage object once and turns exceptions into statuses.
 */
#include "Velomir/Diarization/CentroidLinkage.hpp"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace velomir {
namespace {

// Not derived from std::exception, so it needs its own handler in the exported function.
struct DistanceIsNaN {};

// The linkage's working state. The order of heap moves and list walks decides which pair of
// equally distant clusters merges first, so it follows the published method step by step.
class CentroidLinkage {
public:
    // The list links all ids in ascending order from the start, including clusters not made yet.
    // It has 2n slots so that the highest id, 2n − 2, still has a successor whose entry can be
    // written on removal.
    CentroidLinkage(const double* observations, std::size_t n, std::size_t d)
        : observations_(observations), n_(n), d_(d), centroids_((n - 1) * d, 0.0),
          memberCount_(2 * n - 1, 1), nearest_(2 * n - 1, 0), nearestDist_(2 * n - 1, 0.0),
          successor_(2 * n), predecessor_(2 * n), active_(2 * n, true), heap_(n - 1),
          position_(2 * n - 1, 0) {
        for (std::size_t k = 0; k < 2 * n; ++k) {
            successor_[k] = k + 1;
            predecessor_[k] = k == 0 ? 0 : k - 1;
        }
    }

    void run(double* output) {
        // Each id looks only at lower ids, so each pair is measured once and id 0 has no entry.
        // The strict comparison keeps the lowest id among equals.
        for (std::size_t i = 1; i < n_; ++i) {
            nearest_[i] = 0;
            nearestDist_[i] = distance(i, 0);
            for (std::size_t j = 1; j < i; ++j) {
                const double candidate = distance(i, j);
                if (candidate < nearestDist_[i]) {
                    nearestDist_[i] = candidate;
                    nearest_[i] = j;
                }
            }
        }
        size_ = n_ - 1;
        for (std::size_t p = 0; p < size_; ++p) {
            heap_[p] = p + 1;
            position_[p + 1] = p;
        }
        // Sifts from the last parent back to the root. The decrement sits in the condition because
        // p is unsigned.
        for (std::size_t p = (n_ - 1) / 2; p-- > 0;) siftDown(p);

        struct Merge {
            std::size_t a, b;
            double distance;
        };
        std::vector<Merge> merges;
        merges.reserve(n_ - 1);
        for (std::size_t i = n_; i <= 2 * n_ - 2; ++i) {
            std::size_t a = heap_[0];
            // The stored neighbour may have been merged away since. New clusters get higher ids,
            // so the candidates below a only become fewer and its distance cannot shrink; hence
            // sifting down is enough.
            while (!active_[nearest_[a]]) {
                nearestDist_[a] = findNearest(a);
                siftDown(position_[a]);
                a = heap_[0];
            }
            const std::size_t b = nearest_[a];
            removeFromList(a);
            removeFromList(b);
            merges.push_back({a, b, nearestDist_[a]});
            // After the last merge no other cluster is left to search.
            if (i == 2 * n_ - 2) break;

            const double weightA = static_cast<double>(memberCount_[a]);
            const double weightB = static_cast<double>(memberCount_[b]);
            const double total = weightA + weightB;
            double* merged = &centroids_[(i - n_) * d_];
            const double* ca = centroid(a);
            const double* cb = centroid(b);
            // The mean is weighted by members: a pair at 0.5 and a single point at 2 give (0.5 × 2
            // + 2 × 1) / 3 = 1.
            for (std::size_t k = 0; k < d_; ++k) merged[k] = (ca[k] * weightA + cb[k] * weightB) / total;
            memberCount_[i] = memberCount_[a] + memberCount_[b];

            const double m = findNearest(i);
            // The list head has no lower neighbour and must not be in the heap. If b was the head,
            // the new head leaves the heap; otherwise b does. Merging 0 and 1 of three points
            // makes 2 the head, so 2 is taken out.
            removeFromHeap(b > listHead_ ? b : listHead_);
            replaceInHeap(a, i, m);
        }

        // Counted again from the merges because memberCount_ is not set for the final cluster.
        std::vector<double> sizes(2 * n_ - 1, 1.0);
        for (std::size_t row = 0; row < merges.size(); ++row) {
            const auto& merge = merges[row];
            sizes[n_ + row] = sizes[merge.a] + sizes[merge.b];
            // b was found among the ids below a, so it is the smaller one and goes first.
            output[4 * row] = static_cast<double>(merge.b);
            output[4 * row + 1] = static_cast<double>(merge.a);
            output[4 * row + 2] = std::sqrt(merge.distance);
            output[4 * row + 3] = sizes[n_ + row];
        }
    }

private:
    // The closest active id below `id` (the first of equal ones), walking the list from its
    // head; sets nearest_[id] and returns the squared distance.
    double findNearest(std::size_t id) {
        nearest_[id] = listHead_;
        double best = distance(id, listHead_);
        // The bound also keeps the walk away from ids that are linked but not created yet.
        for (std::size_t j = successor_[listHead_]; j < id; j = successor_[j]) {
            const double candidate = distance(id, j);
            if (candidate < best) {
                nearest_[id] = j;
                best = candidate;
            }
        }
        return best;
    }

    const double* centroid(std::size_t id) const {
        // Observations are read in the caller's memory without a copy, so they must stay valid
        // during run.
        return id < n_ ? observations_ + id * d_ : &centroids_[(id - n_) * d_];
    }

    double distance(std::size_t x, std::size_t y) const {
        const double* a = centroid(x);
        const double* b = centroid(y);
        double sum = 0;
        for (std::size_t k = 0; k < d_; ++k) {
            const double difference = a[k] - b[k];
            sum += difference * difference;
        }
        // NaN compares false with everything and would silently spoil the heap order, so the run
        // stops here.
        if (std::isnan(sum)) throw DistanceIsNaN{};
        return sum;
    }

    void removeFromList(std::size_t id) {
        active_[id] = false;
        // The head is handled first because its predecessor entry may be out of date.
        if (id == listHead_) {
            listHead_ = successor_[id];
            return;
        }
        successor_[predecessor_[id]] = successor_[id];
        predecessor_[successor_[id]] = predecessor_[id];
    }

    double key(std::size_t p) const { return nearestDist_[heap_[p]]; }

    void swapPositions(std::size_t p, std::size_t q) {
        std::swap(heap_[p], heap_[q]);
        position_[heap_[p]] = p;
        position_[heap_[q]] = q;
    }

    void siftDown(std::size_t p) {
        for (;;) {
            const std::size_t l = 2 * p + 1;
            if (l >= size_) return;
            std::size_t child;
            // Only a strictly smaller child moves up, and the left one wins a tie; changing this
            // changes the merge order among equals.
            if (key(l) < key(p)) {
                child = (l + 1 < size_ && key(l + 1) < key(l)) ? l + 1 : l;
            } else if (l + 1 < size_ && key(l + 1) < key(p)) {
                child = l + 1;
            } else {
                return;
            }
            swapPositions(p, child);
            p = child;
        }
    }

    void siftUp(std::size_t p) {
        while (p > 0 && key(p) < key((p - 1) / 2)) {
            swapPositions(p, (p - 1) / 2);
            p = (p - 1) / 2;
        }
    }

    void removeFromHeap(std::size_t id) {
        const std::size_t p = position_[id];
        const double removedKey = nearestDist_[id];
        --size_;
        if (p == size_) return;
        // The last entry fills the gap. It may come from another branch, so comparing it with the
        // removed key decides which way it moves.
        heap_[p] = heap_[size_];
        position_[heap_[p]] = p;
        if (key(p) <= removedKey) siftUp(p);
        else siftDown(p);
    }

    void replaceInHeap(std::size_t old, std::size_t id, double newKey) {
        const std::size_t p = position_[old];
        heap_[p] = id;
        position_[id] = p;
        const double oldKey = nearestDist_[old];
        // Must be stored before sifting, because key reads it through the heap.
        nearestDist_[id] = newKey;
        if (newKey <= oldKey) siftUp(p);
        else siftDown(p);
    }

    const double* observations_;
    std::size_t n_, d_;
    std::vector<double> centroids_;
    std::vector<std::uint32_t> memberCount_;
    std::vector<std::size_t> nearest_;
    // Squared, and possibly out of date until the id reaches the top of the heap.
    std::vector<double> nearestDist_;
    std::vector<std::size_t> successor_, predecessor_;
    std::vector<bool> active_;
    std::size_t listHead_ = 0;
    std::vector<std::size_t> heap_;
    // The inverse of heap_: position_[heap_[p]] == p for p below size_.
    std::vector<std::size_t> position_;
    std::size_t size_ = 0;
};

}  // namespace
}  // namespace velomir

extern "C" std::uint32_t fastcluster_compute_centroid_linkage(const double* observations,
                                                              std::size_t n, std::size_t d,
                                                              double* output,
                                                              std::size_t outputCapacity) noexcept {
    namespace Status = velomir::CentroidLinkageStatus;
    if (observations == nullptr || output == nullptr) return Status::invalidArgument;
    if (n == 0) return Status::success;
    if (d == 0) return Status::invalidArgument;
    constexpr std::size_t limit = std::size_t{1} << 31;
    // Node ids reach 2n − 2 and are counted in 32 bits; the working centroids need (n − 1) × d.
    if (n >= limit || d >= limit || n >= (std::size_t{1} << 30)) return Status::tooLarge;
    // Dividing the capacity avoids overflow in 4 × (n − 1).
    if (outputCapacity / 4 < n - 1) return Status::outputTooSmall;
    if (n == 1) return Status::success;
    try {
        velomir::CentroidLinkage linkage(observations, n, d);
        linkage.run(output);
        return Status::success;
    } catch (const velomir::DistanceIsNaN&) {
        return Status::failed;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is also a std::exception, so its handler has to come before the general
        // one.
        return Status::outOfMemory;
    } catch (const std::exception&) {
        return Status::failed;
    } catch (...) {
        return Status::unknownFailure;
    }
}
