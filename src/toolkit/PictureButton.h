// A button drawn entirely from pictures: one for each of its states.
#pragma once

#include <array>
#include <map>

#include <QAbstractButton>
#include <QPixmap>

namespace tavelo {

// The states in the order in which a button's pictures are given.
enum class ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

// Shows the picture of its present state centred on the button: disabled when disabled,
// pressed while the left button that went down on it is held with the pointer over it, hover
// while the pointer is over it and no mouse button is held, normal otherwise, and normal
// whenever the state's own picture is missing.
//
// A button may hold its pictures at several device pixel ratios (a set for ordinary screens
// and one for high-density screens); it shows the set of the smallest ratio that is at least
// its screen's, or the largest set where none is.
//
// Takes no keyboard focus unless its focus policy says otherwise; while it has the focus from
// the keyboard it shows a focus mark, and Space or Enter presses it.
class PictureButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PictureButton(QWidget* parent = nullptr);

    // Sets one picture in the set of the picture's own device pixel ratio.
    void setPicture(ButtonState state, const QPixmap& picture);
    // The picture for the button's screen.
    QPixmap picture(ButtonState state) const;
    // Sets all four, in state order, as the set of their device pixel ratio (that of the
    // first one that is not null), replacing that set only; a null pixmap leaves that state
    // without its own picture.
    void setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                     const QPixmap& disabled = {});

    ButtonState currentState() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    using PictureSet = std::array<QPixmap, 4>;
    const PictureSet* shownSet() const;

    std::map<qreal, PictureSet> sets_;  // by device pixel ratio
};

}  // namespace tavelo
