// The wizard window's layout and buttons.
#include "apps/wizard/qt/qt_wizard_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vemra::wizard::qt {
namespace {

// Lays out the wizard's window, with a host area for the current pages above a row of four
// buttons, and ties each button to a bit. kBits, kNames and buttons_ share one index, so their
// order must stay the same. Pages come and go by moving their widget into and out of host_.
constexpr std::array<int, 4> kBits = {kButtonClose, kButtonBack, kButtonNext, kButtonFinish};
constexpr std::array<const char*, 4> kNames = {"btnClose", "btnBack", "btnNext", "btnFinish"};

}  // namespace

WizardWindow::WizardWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("window");
  auto* layout = new QVBoxLayout(this);
  host_ = new QWidget(this);
  host_->setObjectName("view");
  auto* hostLayout = new QVBoxLayout(host_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(host_, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  auto* row = new QHBoxLayout;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(kNames[i]);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    // action_ is read at the click, so onButton() may set or replace it after construction.
    connect(b, &QPushButton::clicked, this, [this, bit = kBits[i]] {
      if (action_) action_(bit);
    });
    buttons_[i] = b;
    if (i == 1) row->addStretch(1);  // Close on its own at the left
    row->addWidget(b);
  }
  layout->addLayout(row);
}

void WizardWindow::addPages(NSWizardPages& pages) {
  auto* view = dynamic_cast<QtPagesView*>(&pages);
  QWidget* widget = view ? view->pagesWidget() : nullptr;
  if (!widget) return;
  widget->setParent(host_);
  host_->layout()->addWidget(widget);
  widget->show();
}

void WizardWindow::removePages(NSWizardPages& pages) {
  auto* view = dynamic_cast<QtPagesView*>(&pages);
  QWidget* widget = view ? view->pagesWidget() : nullptr;
  // Pages that were never added, or are already removed, are left alone.
  if (!widget || widget->parentWidget() != host_) return;
  host_->layout()->removeWidget(widget);
  widget->hide();
  // Without a parent the widget is no longer destroyed along with the window.
  widget->setParent(nullptr);
}

void WizardWindow::setButtonMask(int mask) {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setEnabled((mask & kBits[i]) != 0);
}

// Compares for equality, so a combination of bits finds no button and gives null.
QPushButton* WizardWindow::button(int bit) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (kBits[i] == bit) return buttons_[i];
  }
  return nullptr;
}

}  // namespace vemra::wizard::qt
