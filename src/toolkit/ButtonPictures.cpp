/*
 * Loads a picture button's four state pictures through PixmapFromPng, once for the ordinary set at
 * pixel ratio 1 and once for the large set at ratio 2.
 */
#include "toolkit/ButtonPictures.h"

#include "toolkit/PictureButton.h"
#include "toolkit/QtImage.h"

namespace tavelo {
namespace {

void SetPictureSet(PictureButton& button, const ButtonPictureFiles& files, qreal ratio) {
    const auto load = [ratio](std::string_view png) {
        // An empty file gives a null pixmap, which is passed on for that state.
        return png.empty() ? QPixmap() : PixmapFromPng(png, ratio);
    };
    button.setPictures(load(files.normal), load(files.hover), load(files.pressed),
                       load(files.disabled));
}

}  // namespace

void SetButtonPictures(PictureButton& button, const ButtonPictureFiles& ordinary,
                       const ButtonPictureFiles& large) {
    SetPictureSet(button, ordinary, 1.0);
    SetPictureSet(button, large, 2.0);
}

}  // namespace tavelo
