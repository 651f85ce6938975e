// Qt widgets behind the wizard's controls.
#include "apps/wizard/qt/qt_controls.h"

#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

namespace vemra::wizard::qt {

// Carries the wizard logic's calls to Qt widgets and reads their state back. Each adapter holds
// its widget through a QPointer, which turns null once the widget is destroyed; from then on
// setters do nothing and getters give a neutral answer such as an empty text, 0 or -1. Text and
// dimming go through shared helpers that choose by the widget's real class. Typing travels the
// other way, from the field's signals to the handlers stored in its outlet.
std::string toStd(const QString& text) { return text.toStdString(); }
QString toQt(const std::string& text) { return QString::fromStdString(text); }

void styleStepLabel(QLabel* label) { label->setStyleSheet("color: palette(mid);"); }

void styleStepTitle(QLabel* label) {
  QFont font = label->font();
  font.setBold(true);
  // A 10 point label becomes 12 point. The size comes from the label's own font, so a second call
  // would enlarge it again.
  font.setPointSizeF(font.pointSizeF() * 1.2);
  label->setFont(font);
}

void WidgetControl::setEnabled(bool enabled) {
  if (widget_) widget_->setEnabled(enabled);
}

// WA_ForceDisabled marks a disabling of this very widget, whereas QWidget::isEnabled() also turns
// false under a disabled parent. A widget that is gone counts as disabled.
bool WidgetControl::isEnabled() const { return widget_ && !widget_->testAttribute(Qt::WA_ForceDisabled); }

void WidgetControl::setHidden(bool hidden) {
  if (widget_) widget_->setHidden(hidden);
}

bool WidgetControl::isHidden() const { return !widget_ || widget_->isHidden(); }

namespace {

void setWidgetText(QWidget* widget, const std::string& text) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(toQt(text));
  } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    field->setText(toQt(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(toQt(text));
  }
}

std::string widgetText(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return toStd(label->text());
  if (auto* field = qobject_cast<const QLineEdit*>(widget)) return toStd(field->text());
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return toStd(button->text());
  return {};
}

// A dimmed text takes the placeholder colour, the palette's faintest text.
void setWidgetDimmed(QWidget* widget, bool dimmed) {
  if (!widget) return;
  QPalette palette = widget->palette();
  // The normal colours come from the parent, because the widget's own palette may still hold the
  // dimmed ones of an earlier call.
  const QPalette normal = widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
  // Labels, buttons and fields draw their text with different roles, so all three are set. The
  // Disabled group is left as it was.
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Active, role, dimmed ? normal.color(QPalette::PlaceholderText) : normal.color(role));
    palette.setColor(QPalette::Inactive, role,
                     dimmed ? normal.color(QPalette::PlaceholderText) : normal.color(QPalette::Inactive, role));
  }
  widget->setPalette(palette);
}

}  // namespace

void TextOutlet::setText(const std::string& text) { setWidgetText(widget_, text); }
std::string TextOutlet::text() const { return widget_ ? widgetText(widget_) : std::string(); }
void TextOutlet::setDimmed(bool dimmed) { setWidgetDimmed(widget_, dimmed); }

// Both connections end with the field, not with this outlet, which the lambdas reach through this;
// the outlet must live as long as the field can signal.
FieldOutlet::FieldOutlet(QLineEdit* field) : WidgetControl(field), field_(field) {
  // Only what the operator types counts as a change, as with the text-did-change notification.
  QObject::connect(field, &QLineEdit::textEdited, field, [this] {
    if (changed_) changed_();
  });
  QObject::connect(field, &QLineEdit::editingFinished, field, [this] {
    if (ended_) ended_();
  });
}

void FieldOutlet::setText(const std::string& text) { setWidgetText(field_, text); }
std::string FieldOutlet::text() const { return field_ ? toStd(field_->text()) : std::string(); }
void FieldOutlet::setDimmed(bool dimmed) { setWidgetDimmed(field_, dimmed); }

void FieldOutlet::selectAllText() {
  if (!field_) return;
  // Taking the focus ends the editing of the field that had it, so that field's ended_ handler may
  // run inside this call.
  field_->setFocus();
  field_->selectAll();
}

void CheckOutlet::setText(const std::string& text) { setWidgetText(button_, text); }
std::string CheckOutlet::text() const { return button_ ? widgetText(button_) : std::string(); }
void CheckOutlet::setDimmed(bool dimmed) { setWidgetDimmed(button_, dimmed); }

void CheckOutlet::setOn(bool on) {
  if (!button_) return;
  QButtonGroup* group = button_->group();
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
  // this one change and then restored.
  if (!on && button_->isChecked() && group && group->exclusive()) {
    group->setExclusive(false);
    button_->setChecked(false);
    group->setExclusive(true);
  } else if (!on && button_->isChecked() && button_->autoExclusive()) {
    // Radio buttons without a group exclude their siblings through autoExclusive, which blocks
    // unchecking in the same way.
    button_->setAutoExclusive(false);
    button_->setChecked(false);
    button_->setAutoExclusive(true);
  } else {
    button_->setChecked(on);
  }
}

bool CheckOutlet::isOn() const { return button_ && button_->isChecked(); }

void PopupOutlet::removeAllItems() {
  if (box_) box_->clear();
}

void PopupOutlet::addItem(const std::string& title, std::int64_t value) {
  if (box_) box_->addItem(toQt(title), QVariant::fromValue<qint64>(value));
}

int PopupOutlet::itemCount() const { return box_ ? box_->count() : 0; }
std::string PopupOutlet::itemTitle(int index) const { return box_ ? toStd(box_->itemText(index)) : std::string(); }
// An index without an item gives an invalid QVariant and so 0, which cannot be told from an item
// that carries 0.
std::int64_t PopupOutlet::itemValue(int index) const { return box_ ? box_->itemData(index).toLongLong() : 0; }
int PopupOutlet::selectedIndex() const { return box_ ? box_->currentIndex() : -1; }

void PopupOutlet::selectItem(int index) {
  // With 3 items, index 3 selects nothing, just as -1 does.
  if (box_) box_->setCurrentIndex(index >= 0 && index < box_->count() ? index : -1);
}

int MatrixOutlet::selectedRow() const {
  const int id = group_ ? group_->checkedId() : -1;
  // With 3 columns, id 7 is row 2, column 1. The test for -1 must come before the division, since
  // -1 / 3 is 0 and would pass for the first row.
  return id < 0 ? -1 : id / columns_;
}

int MatrixOutlet::selectedColumn() const {
  const int id = group_ ? group_->checkedId() : -1;
  return id < 0 ? -1 : id % columns_;
}

void MatrixOutlet::selectCell(int row, int column) {
  if (!group_) return;
  // The column must be below columns_: with 3 columns, row 0, column 3 has the same id as row 1,
  // column 0.
  if (QAbstractButton* cell = row >= 0 && column >= 0 ? group_->button(row * columns_ + column) : nullptr) {
    cell->setChecked(true);
    return;
  }
  // Reached for a negative row or column, or an id that no button has. An exclusive group would
  // keep its checked cell on, so exclusivity is off during the loop.
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
  group_->setExclusive(true);
}

void ImageOutlet::setImageFile(const std::string& path) {
  if (!label_) return;
  // A picture wider than its place is shown smaller, not widening the window.
  QPixmap picture(toQt(path));
  // A file that cannot be loaded gives a null pixmap of width 0, which skips the scaling and
  // leaves the label without a picture.
  if (picture.width() > label_->maximumWidth()) {
    picture = picture.scaledToWidth(label_->maximumWidth(), Qt::SmoothTransformation);
  }
  label_->setPixmap(picture);
}

void ProgressOutlet::setMaximum(int maximum) {
  if (bar_) bar_->setMaximum(maximum);
}
int ProgressOutlet::maximum() const { return bar_ ? bar_->maximum() : 0; }
void ProgressOutlet::setValue(int value) {
  if (bar_) bar_->setValue(value);
}
int ProgressOutlet::value() const { return bar_ ? bar_->value() : 0; }

void PanelOutlet::showAsSheet() {
  if (!panel_) return;
  panel_->setWindowModality(Qt::WindowModal);
  panel_->open();
}

void PanelOutlet::endSheet() {
  if (panel_) panel_->close();
}

void ScrollOutlet::scrollTo(bool bottom) {
  QPointer<QScrollArea> area = area_;
  auto apply = [area, bottom] {
    if (!area) return;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bottom ? bar->maximum() : bar->minimum());
  };
  apply();
  // Runs once more from the event loop, because content changed just now may not be laid out yet
  // and the bar's maximum would still be the old one. The lambda holds its own QPointer, so it
  // needs neither this outlet nor a living area.
  QTimer::singleShot(0, area_, apply);
}

void ScrollOutlet::scrollToTop() { scrollTo(false); }
void ScrollOutlet::scrollToBottom() { scrollTo(true); }

int StepsOutlet::count() const { return stack_ ? stack_->count() : 0; }
int StepsOutlet::selected() const { return stack_ ? stack_->currentIndex() : 0; }

void StepsOutlet::select(int step) {
  // A step outside the stack leaves the current one showing.
  if (stack_ && step >= 0 && step < stack_->count()) stack_->setCurrentIndex(step);
}

}  // namespace vemra::wizard::qt
