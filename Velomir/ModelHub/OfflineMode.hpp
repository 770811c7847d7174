#pragma once
// The process-wide offline switch of the model hub client: off at start. While it is on,
// every network step of the client refuses to start. Only a host application sets it.

namespace velomir::ModelHub {

bool offlineMode();
void setOfflineMode(bool on);

}  // namespace velomir::ModelHub
