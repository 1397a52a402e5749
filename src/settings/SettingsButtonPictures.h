// The pictures of the settings windows' picture buttons, drawn by tools/settings-buttons, at
// both pixel ratios.
#pragma once

namespace tavelo {

class PictureButton;

// A cross: closes a window.
void SetCloseButtonPictures(PictureButton& button);
// A bar: the settings window's minimise button, which does nothing.
void SetMinimizeButtonPictures(PictureButton& button);
// Three dots: opens the smart-reply dialog from the settings window.
void SetMoreButtonPictures(PictureButton& button);

}  // namespace tavelo
