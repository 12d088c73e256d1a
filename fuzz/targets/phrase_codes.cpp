// Phrase codes over any text: encoding never grows a text, and decoding
// the encoded text gives the text back wherever the text holds no code of
// its own (a stored "&00#" decodes to its phrase, as it must).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pathmacro/phrase_codes.h"
#include "platform/phrase_table.h"

namespace {

bool HoldsCode(const std::string& text)
{
    for (int i = 0; i < kCodedPhraseCount; ++i)
        if (text.find(PhraseCode(i).c_str()) != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::SplitAtNul(data, size, 1)[0];
    fuzz::ExactText exact(text);
    const CString encoded = EncodePhrases(CString(exact.get()));
    FUZZ_CHECK(encoded.GetLength() <= static_cast<int>(text.size()));
    const CString decoded = DecodePhrases(encoded);
    if (!HoldsCode(text)) FUZZ_CHECK(decoded == CString(exact.get()));
    // Decoding alone only ever lengthens by whole phrases.
    FUZZ_CHECK(DecodePhrases(CString(exact.get())).GetLength() >= static_cast<int>(text.size()));
    return 0;
}
