// The controls of a wizard page as its logic sees them: small interfaces that
// the widget layer implements over real widgets and tests over plain values.
// A page's outlets are pointers to these, named as the page's controls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vemra::wizard {

class Control {
 public:
  virtual ~Control() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  virtual void setHidden(bool hidden) = 0;
  virtual bool isHidden() const = 0;
};

// Anything that shows one text: a label, a text field, a button's title.
class TextControl : public virtual Control {
 public:
  virtual void setText(const std::string& text) = 0;
  virtual std::string text() const = 0;
  // Draws the text in the dimmed colour of a label whose control cannot be
  // used, or back in the normal control text colour.
  virtual void setDimmed(bool dimmed) = 0;
};

// An editable text field: it reports each change of its text and the end of
// its editing (Return, or the focus leaving it).
class FieldControl : public TextControl {
 public:
  // One handler each; an empty function removes it.
  virtual void onTextChanged(std::function<void()> handler) = 0;
  virtual void onEditingEnded(std::function<void()> handler) = 0;
  // Selects the whole text, ready to be typed over.
  virtual void selectAllText() = 0;
};

// A check box or a radio button with its title.
class CheckControl : public TextControl {
 public:
  virtual void setOn(bool on) = 0;
  virtual bool isOn() const = 0;
};

// A pop-up list of titled items, each carrying a number.
class PopupControl : public virtual Control {
 public:
  virtual void removeAllItems() = 0;
  virtual void addItem(const std::string& title, std::int64_t value) = 0;
  virtual int itemCount() const = 0;
  virtual std::string itemTitle(int index) const = 0;
  virtual std::int64_t itemValue(int index) const = 0;
  // -1 when no item is selected.
  virtual int selectedIndex() const = 0;
  // -1 selects nothing.
  virtual void selectItem(int index) = 0;
};

// A grid of radio cells (rows x columns) of which at most one is on.
class MatrixControl : public virtual Control {
 public:
  // -1 when no cell is on.
  virtual int selectedRow() const = 0;
  virtual int selectedColumn() const = 0;
  // (-1, -1) switches every cell off.
  virtual void selectCell(int row, int column) = 0;
};

// A picture from the application's image resources.
class ImageControl : public virtual Control {
 public:
  virtual void setImageFile(const std::string& path) = 0;
};

// A progress bar from 0 to its maximum; a maximum of 0 makes it a busy
// indicator, for work that cannot tell how far it is.
class ProgressControl : public virtual Control {
 public:
  virtual void setMaximum(int maximum) = 0;
  virtual int maximum() const = 0;
  virtual void setValue(int value) = 0;
  virtual int value() const = 0;
};

// A panel of its own (an example picture with its texts) shown over the page's
// window until it is ended; the page goes on meanwhile.
class PanelControl : public virtual Control {
 public:
  virtual void showAsSheet() = 0;
  virtual void endSheet() = 0;
};

// A scrolled area whose content can be shown from its top or its bottom end.
class ScrollControl : public virtual Control {
 public:
  virtual void scrollToTop() = 0;
  virtual void scrollToBottom() = 0;
};

}  // namespace vemra::wizard
