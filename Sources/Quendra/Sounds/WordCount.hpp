#pragma once
// The word count moved to Speed, below the sounds, since the speed records count with it too;
// this name stays for code written against the old place.
#include "Sources/Quendra/Speed/WordCount.hpp"
