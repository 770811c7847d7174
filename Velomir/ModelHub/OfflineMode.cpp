#include "Velomir/ModelHub/OfflineMode.hpp"

#include <atomic>

namespace velomir::ModelHub {
namespace {
std::atomic<bool> offline{false};
}

bool offlineMode() { return offline.load(); }
void setOfflineMode(bool on) { offline.store(on); }

}  // namespace velomir::ModelHub
