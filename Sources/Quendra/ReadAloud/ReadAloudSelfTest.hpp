#pragma once
// Two groups of inline self-test cases of reading aloud: when a Bluetooth headset is kept in call
// mode around a read, and when a dictation's live text starts loading the natural voice, with
// the notes that say how warm the voice was when the read began.
namespace quendra::ReadAloud {

void callModeSelfTest(int& failures);
void warmSelfTest(int& failures);

}  // namespace quendra::ReadAloud
