#pragma once
// The language filter's suite of the self-test mode: 24 live lines against fixed language lists,
// one "preview language: " line each.
namespace quendra::LivePreviewLanguageFilter {

bool selfTest();  // true when every check passed

}  // namespace quendra::LivePreviewLanguageFilter
