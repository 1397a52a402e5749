// Loading a picture button's state pictures from embedded PNG files, at both pixel ratios.
#pragma once

#include <string_view>

namespace tavelo {

class PictureButton;

// The PNG files of a button's states, in state order; an empty one leaves its state without
// its own picture.
struct ButtonPictureFiles {
    std::string_view normal;
    std::string_view hover;
    std::string_view pressed;
    std::string_view disabled;
};

// Gives `button` the pictures of `ordinary` at device pixel ratio 1 and those of `large`,
// drawn twice as large, at ratio 2.
void SetButtonPictures(PictureButton& button, const ButtonPictureFiles& ordinary,
                       const ButtonPictureFiles& large);

}  // namespace tavelo
