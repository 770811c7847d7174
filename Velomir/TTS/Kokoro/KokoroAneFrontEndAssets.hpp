#pragma once
// The data files of the Mandarin and Japanese front ends, fetched from the Kokoro repository into
// a variant's repository folder on first use ("g2p", "g2pw"). The required ones (pinyin
// dictionaries, the Japanese dictionary and word list) throw their failures; the optional ones
// (jieba HMM tables, g2pW texts) log why and give no folder. Cached Japanese files are checked
// and a rejected one fetched again; no call retries. Blocks.
#include <filesystem>
#include <optional>

namespace velomir::KokoroAneResourceDownloader {

// repoDirectory/"g2p" holding pinyin_phrases.bin and pinyin_single.bin. Throws folder, address,
// request, status and write errors; a file fetched before a failure stays.
std::filesystem::path ensureMandarinPinyin(const std::filesystem::path& repoDirectory);
// repoDirectory/"g2p" holding the three jieba HMM tables, or none after one warning.
std::optional<std::filesystem::path> ensureJiebaHmm(const std::filesystem::path& repoDirectory);
// repoDirectory/"g2pw" holding vocab.txt and POLYPHONIC_CHARS.txt beside the g2pw.mlmodelc the
// model download brings (never fetched here), or none after one info line.
std::optional<std::filesystem::path> ensureG2pw(const std::filesystem::path& repoDirectory);

// repoDirectory/"g2p" holding sys.dic, unk.dic, char.bin, matrix.bin and ja_words.txt, each
// downloaded to a temporary file beside it and moved into place. Throws folder, address and
// download errors; files handled before a failure stay.
std::filesystem::path ensureJapaneseAssets(const std::filesystem::path& repoDirectory);

}  // namespace velomir::KokoroAneResourceDownloader
