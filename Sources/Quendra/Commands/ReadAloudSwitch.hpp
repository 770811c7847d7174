#pragma once
// Switching Read Aloud from a named place. The reading voice sits above the command table, so it
// installs its own form here at launch (one that may wait for the voice to be downloaded);
// until it does, switching sets `readAloud` on the shared settings and logs
// "read aloud on (<source>)" or "read aloud off (<source>)". Main loop only.
#include <functional>
#include <string_view>

namespace quendra::ReadAloudSwitch {

using Handler = std::function<void(bool on, std::string_view source)>;

void apply(bool on, std::string_view source);
// None puts the plain form back.
void install(Handler handler);

}  // namespace quendra::ReadAloudSwitch
