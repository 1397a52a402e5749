/*
 * Gives the settings window's close, minimize and more buttons their pictures, taken from embedded
 * PNG data. Each function makes one call to SetButtonPictures and passes two lists of four
 * pictures. The first list holds the plain images and the second holds the 2x variants. The
 * functions share no state and can be called in any order, each on its own button.
 */
#include "settings/SettingsButtonPictures.h"

#include "embedded/SettingsCloseDisabled2xPng.h"
#include "embedded/SettingsCloseDisabledPng.h"
#include "embedded/SettingsCloseHover2xPng.h"
#include "embedded/SettingsCloseHoverPng.h"
#include "embedded/SettingsCloseNormal2xPng.h"
#include "embedded/SettingsCloseNormalPng.h"
#include "embedded/SettingsClosePressed2xPng.h"
#include "embedded/SettingsClosePressedPng.h"
#include "embedded/SettingsMinimizeDisabled2xPng.h"
#include "embedded/SettingsMinimizeDisabledPng.h"
#include "embedded/SettingsMinimizeHover2xPng.h"
#include "embedded/SettingsMinimizeHoverPng.h"
#include "embedded/SettingsMinimizeNormal2xPng.h"
#include "embedded/SettingsMinimizeNormalPng.h"
#include "embedded/SettingsMinimizePressed2xPng.h"
#include "embedded/SettingsMinimizePressedPng.h"
#include "embedded/SettingsMoreDisabled2xPng.h"
#include "embedded/SettingsMoreDisabledPng.h"
#include "embedded/SettingsMoreHover2xPng.h"
#include "embedded/SettingsMoreHoverPng.h"
#include "embedded/SettingsMoreNormal2xPng.h"
#include "embedded/SettingsMoreNormalPng.h"
#include "embedded/SettingsMorePressed2xPng.h"
#include "embedded/SettingsMorePressedPng.h"
#include "toolkit/ButtonPictures.h"
#include "toolkit/PictureButton.h"

namespace tavelo {

void SetCloseButtonPictures(PictureButton& button) {
    // Both lists name the states in the same order: normal, hover, pressed, then disabled. Any new
    // state has to go at the same position in both lists.
    SetButtonPictures(
        button,
        {embedded::SettingsCloseNormalPng(), embedded::SettingsCloseHoverPng(),
         embedded::SettingsClosePressedPng(), embedded::SettingsCloseDisabledPng()},
        {embedded::SettingsCloseNormal2xPng(), embedded::SettingsCloseHover2xPng(),
         embedded::SettingsClosePressed2xPng(), embedded::SettingsCloseDisabled2xPng()});
}

void SetMinimizeButtonPictures(PictureButton& button) {
    // The layout matches the close button, with the minimize pictures at each position.
    SetButtonPictures(
        button,
        {embedded::SettingsMinimizeNormalPng(), embedded::SettingsMinimizeHoverPng(),
         embedded::SettingsMinimizePressedPng(), embedded::SettingsMinimizeDisabledPng()},
        {embedded::SettingsMinimizeNormal2xPng(), embedded::SettingsMinimizeHover2xPng(),
         embedded::SettingsMinimizePressed2xPng(), embedded::SettingsMinimizeDisabled2xPng()});
}

void SetMoreButtonPictures(PictureButton& button) {
    // The layout matches the close button, with the "more" pictures at each position.
    SetButtonPictures(
        button,
        {embedded::SettingsMoreNormalPng(), embedded::SettingsMoreHoverPng(),
         embedded::SettingsMorePressedPng(), embedded::SettingsMoreDisabledPng()},
        {embedded::SettingsMoreNormal2xPng(), embedded::SettingsMoreHover2xPng(),
         embedded::SettingsMorePressed2xPng(), embedded::SettingsMoreDisabled2xPng()});
}

}  // namespace tavelo
