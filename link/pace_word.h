// The pace word: how two copies of Quillo know each other on the link. It rides after the
// radius of one state message each way (the joiner's first, and the host's answer in its
// next), where a peer that reads the state text as the formatted scan does ignores it:
//   "120 200 1 255 0 0 1.000000 QuilloPaceA"
// A space, the stem's letters, and one capital letter, the version of the free pacing the
// sender runs (A: link/peer_exchange.h). Letters only: a letter cannot be read as more
// digits of the radius, and a word of one fixed length ends at a known byte, whether the
// next state message (a digit or '-') or the close notice ("Connection closed\n", itself
// starting with a capital) follows at once.
#pragma once

constexpr char paceWordStem[] = " QuilloPace";
constexpr int paceWordStemLength = int(sizeof paceWordStem - 1);  // 11
constexpr int paceWordLength = paceWordStemLength + 1;            // the version letter after it
// The version of the free pacing this copy runs, and sends.
constexpr char paceVersion = 'A';

enum class WordMatch {
    None,     // the bytes are not a pace word
    Partial,  // they end inside one: the rest may still come
    Whole,    // a whole pace word of paceWordLength bytes starts them
};

// Whether `length` bytes at `bytes` begin with a pace word; `version` gets its letter when
// Whole. What follows the word is the caller's to judge.
WordMatch matchPaceWord(const char* bytes, int length, char& version);

// Writes the word with this copy's version at `out` (room for paceWordLength bytes).
void writePaceWord(char* out);
