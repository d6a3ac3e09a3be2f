/*
 * Resets a clip record and moves it through one field list for both directions, so that list is
 * the stored layout; the reset on loading dispatches virtually.
 */
#include "foundation/video_clip.h"

namespace Quenvaro {

void CAVILib::Clear() {
    first_text = "";
    second_text = "";
    size = CKyrelSize{};
    first_word = 0;
    second_word = 0;
    index = kNoIndex;
    third_text = "";
}

void CAVILib::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        Clear();
    }
    uint32_t reserved_first = 0;
    uint32_t reserved_second = 0;
    stream.Transfer(first_text, second_text, size, first_word, reserved_first, reserved_second, second_word, index,
                    third_text);
}

}  // namespace Quenvaro
