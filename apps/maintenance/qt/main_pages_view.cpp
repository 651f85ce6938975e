// Layout of the main page and the wiring of its actions.
#include "apps/maintenance/qt/main_pages_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vemra::mainte::qt {
namespace {

using namespace wizard::qt;

// Builds the main page's widget tree and binds its controls to the outlet members through which
// the page logic reads and changes them. pagesWidget triggers the build by way of
// loadViewIfNeeded, so callers needn't order anything themselves. kMenus drives the list: index i
// ties together a menu's radio button, its id in the button group, its description and its two
// outlets. After that, control flows from Qt signals to selectMenu, selectPrinter and pushSearch.
QLabel* label(QWidget* parent, const char* name, bool wrap = true) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(wrap);
  return l;
}

}  // namespace

// view_ is a QPointer, so it reads as null if a Qt parent has already destroyed the widget, and
// the delete then does nothing instead of freeing it twice.
MainPagesView::~MainPagesView() { delete view_.data(); }

QWidget* MainPagesView::pagesWidget() {
  loadViewIfNeeded();
  return view_;
}

void MainPagesView::loadView() {
  view_ = new QWidget;
  view_->setObjectName("MainPages");
  auto* outer = new QVBoxLayout(view_);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QStackedWidget(view_);
  stack->setObjectName("_tab");
  outer->addWidget(stack);
  auto* step = new QWidget(stack);
  stack->addWidget(step);
  _tab = outlets_.bind<StepsOutlet>(stack);

  auto* layout = new QVBoxLayout(step);
  auto* connect = label(step, "labelConnect", false);
  styleStepTitle(connect);
  layout->addWidget(connect);
  auto* select = label(step, "labelSelect");
  layout->addWidget(select);
  auto* row = new QHBoxLayout;
  auto* popup = new QComboBox(step);
  popup->setObjectName("popupPrinter");
  popup->setMinimumWidth(280);
  row->addWidget(popup, 1);
  auto* search = new QPushButton(step);
  search->setObjectName("buttonSearch");
  // With tab focus only, the button can be reached from the keyboard, but a mouse click on it
  // leaves the focus where it was.
  search->setFocusPolicy(Qt::TabFocus);
  row->addWidget(search);
  layout->addLayout(row);
  layout->addSpacing(8);
  auto* menu = label(step, "labelMenu");
  layout->addWidget(menu);

  auto* scroll = new QScrollArea(step);
  scroll->setObjectName("viewMenu");
  // The list follows the width of the viewport, so the wrapped descriptions break to fit and no
  // horizontal scroll bar is needed.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  auto* listLayout = new QVBoxLayout(list);
  auto* group = new QButtonGroup(list);
  // Starting from the list's own font keeps its family and size; only the weight differs.
  QFont radioFont = list->font();
  radioFont.setBold(true);
  for (std::size_t i = 0; i < kMenuCount; ++i) {
    auto* radio = new QRadioButton(list);
    radio->setObjectName(kMenus[i].radio);
    radio->setFont(radioFont);
    group->addButton(radio, static_cast<int>(i));
    auto* description = label(list, kMenus[i].label);
    description->setContentsMargins(24, 0, 0, 6);
    listLayout->addWidget(radio);
    listLayout->addWidget(description);
    radios[i] = outlets_.bind<CheckOutlet>(static_cast<QAbstractButton*>(radio));
    labels[i] = outlets_.bind<TextOutlet>(static_cast<QWidget*>(description));
    // clicked answers the operator, not a setChecked from code. view_ is the connection's context,
    // so the connection ends with the widgets.
    QObject::connect(radio, &QRadioButton::clicked, view_, [this] { selectMenu(); });
  }
  // The stretch takes the spare height, which keeps the menus together at the top when the window
  // is taller than the list.
  listLayout->addStretch(1);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);

  labelConnect = outlets_.bind<TextOutlet>(static_cast<QWidget*>(connect));
  labelSelect = outlets_.bind<TextOutlet>(static_cast<QWidget*>(select));
  labelMenu = outlets_.bind<TextOutlet>(static_cast<QWidget*>(menu));
  buttonSearch = outlets_.bind<TextOutlet>(static_cast<QWidget*>(search));
  popupPrinter = outlets_.bind<PopupOutlet>(popup);
  viewMenu = outlets_.bind<ScrollOutlet>(scroll);

  // activated also fires when the operator picks the entry already shown, and stays silent when
  // code changes the selection.
  QObject::connect(popup, &QComboBox::activated, view_, [this] { selectPrinter(); });
  QObject::connect(search, &QPushButton::clicked, view_, [this] {
    // The modifiers are read at the moment of the click, and both keys must be down: Shift alone
    // or Control alone passes false.
    const auto held = QApplication::keyboardModifiers();
    pushSearch(held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier));
  });
}

}  // namespace vemra::mainte::qt
