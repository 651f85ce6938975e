// Layout of the six steps and the wiring of their actions.
#include "apps/firmup/qt/main_pages_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vemra::firmup::qt {
namespace {

using namespace wizard::qt;

// Builds the wizard's widgets on demand and joins them to the step logic inherited from MainPages.
// loadView makes one stacked page per step and binds the widgets to the base class's outlet
// pointers, which are null until then, so that the logic acts on controls and not on Qt classes.
// Clicks travel the other way, through lambdas into the push methods. The close hold is given
// transferring() and closeAsked() as callbacks, and transferEnded releases it.
QLabel* label(QWidget* parent, const char* name, bool title = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (title) styleStepTitle(l);
  return l;
}

// Focus comes by Tab only, so a click leaves the keyboard focus where it was, for example in the
// file field. With autoDefault off, Enter does not pick the button as a dialog's default.
QPushButton* button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::TabFocus);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The QPointer turns null if Qt has already deleted the view along with a parent, and deleting
// null does nothing, so the widget is not deleted twice.
MainPagesView::~MainPagesView() { delete view_.data(); }

QWidget* MainPagesView::pagesWidget() {
  loadViewIfNeeded();
  return view_;
}

void MainPagesView::transferEnded(bool closeMayFollow) {
  // The hold is null when the view was never loaded or the hold has already been destroyed; there
  // is then nothing to release.
  if (closeHold_) closeHold_->release(closeMayFollow);
}

void MainPagesView::loadView() {
  view_ = new QWidget;
  view_->setObjectName("MainPages");
  closeHold_ = new CloseHold([this] { return transferring(); }, [this] { closeAsked(); }, view_);
  auto* outer = new QVBoxLayout(view_);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QStackedWidget(view_);
  stack->setObjectName("_tab");
  outer->addWidget(stack);
  _tab = outlets_.bind<StepsOutlet>(stack);
  const auto text = [this](QWidget* w) { return outlets_.bind<TextOutlet>(w); };
  // A page gets its stack index from the order of these calls, so the blocks below must follow the
  // Step enum: the first page is index 0, kStepPackage, and the list page is index 3, kStepList.
  const auto step = [stack](const char* name) {
    auto* page = new QWidget(stack);
    page->setObjectName(name);
    stack->addWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    return std::pair{page, layout};
  };

  {  // package
    auto [page, layout] = step("step1Package");
    auto* a = label(page, "label1A", true);
    layout->addWidget(a);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(page);
    field->setObjectName("text1File");
    row->addWidget(field, 1);
    auto* browse = button(page, "button1Browse");
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch(1);
    label1A = text(a);
    text1File = text(field);
    button1Browse = text(browse);
    // With view_ as the context object Qt drops the connection when the view is destroyed; the
    // other connections below do the same.
    QObject::connect(browse, &QPushButton::clicked, view_, [this] { push1Browse(); });
  }
  {  // package version
    auto [page, layout] = step("step2Version");
    auto* a = label(page, "label2A", true);
    auto* b = label(page, "label2B");
    auto* c = label(page, "label2C");
    auto* d = label(page, "label2D");
    for (QLabel* l : {a, b, c, d}) layout->addWidget(l);
    layout->addStretch(1);
    label2A = text(a), label2B = text(b), label2C = text(c), label2D = text(d);
  }
  {  // printer
    auto [page, layout] = step("step3Printer");
    auto* a = label(page, "label3A", true);
    auto* b = label(page, "label3B");
    layout->addWidget(a);
    layout->addWidget(b);
    auto* row = new QHBoxLayout;
    auto* popup = new QComboBox(page);
    popup->setObjectName("popup3Printer");
    popup->setMinimumWidth(280);
    row->addWidget(popup, 1);
    auto* search = button(page, "button3Search");
    row->addWidget(search);
    layout->addLayout(row);
    auto* c = label(page, "label3C");
    layout->addWidget(c);
    layout->addStretch(1);
    label3A = text(a), label3B = text(b), label3C = text(c);
    popup3Printer = outlets_.bind<PopupOutlet>(popup);
    button3Search = text(search);
    QObject::connect(search, &QPushButton::clicked, view_, [this] {
      const auto held = QApplication::keyboardModifiers();
      push3Search(held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier));
    });
  }
  {  // component lists: names and versions side by side, line for line
    auto [page, layout] = step("step4List");
    auto* a = label(page, "label4A", true);
    layout->addWidget(a);
    auto* row = new QHBoxLayout;
    auto* list = label(page, "label4List");
    auto* versions = label(page, "label4Vers");
    // Wrapping is off in both columns because a name broken over two lines would push the names
    // below it out of step with their versions.
    list->setWordWrap(false);
    versions->setWordWrap(false);
    row->addWidget(list);
    row->addSpacing(24);
    row->addWidget(versions);
    row->addStretch(1);
    layout->addLayout(row);
    auto* b = label(page, "label4B");
    auto* send = label(page, "label4Send");
    auto* bar = new QProgressBar(page);
    bar->setObjectName("progress4Send");
    bar->setTextVisible(false);
    auto* c = label(page, "label4C");
    layout->addWidget(b);
    layout->addWidget(send);
    layout->addWidget(bar);
    layout->addWidget(c);
    layout->addStretch(1);
    send->hide();
    bar->hide();
    label4A = text(a), label4B = text(b), label4C = text(c), label4List = text(list), label4Vers = text(versions);
    label4Send = text(send);
    progress4Send = outlets_.bind<ProgressOutlet>(bar);
  }
  {  // restart
    auto [page, layout] = step("step5Restart");
    auto* a = label(page, "label5A", true);
    auto* b = label(page, "label5B");
    auto* c = label(page, "label5C");
    auto* d = label(page, "label5D");
    for (QLabel* l : {a, b, c, d}) layout->addWidget(l);
    auto* confirm = new QCheckBox(page);
    confirm->setObjectName("check5Confirm");
    layout->addWidget(confirm);
    layout->addStretch(1);
    label5A = text(a), label5B = text(b), label5C = text(c), label5D = text(d);
    check5Confirm = outlets_.bind<CheckOutlet>(static_cast<QAbstractButton*>(confirm));
    // clicked reports the operator's click and not a setChecked call, so code that changes the box
    // itself must also refresh the wizard buttons.
    QObject::connect(confirm, &QCheckBox::clicked, view_, [this] { push5Confirm(); });
  }
  {  // result
    auto [page, layout] = step("step6Result");
    auto* a = label(page, "label6A", true);
    layout->addWidget(a);
    layout->addStretch(1);
    label6A = text(a);
  }
  stack->setCurrentIndex(kStepPackage);
}

}  // namespace vemra::firmup::qt
