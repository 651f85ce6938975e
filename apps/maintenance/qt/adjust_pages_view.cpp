// Widgets of the adjustment page sets.
#include "apps/maintenance/qt/adjust_pages_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <map>
#include <string>
#include <string_view>

namespace vemra::mainte::qt {
namespace {

using namespace wizard::qt;

// Turns an adjustment table into Qt widgets. The builder walks the steps in order, prepares a
// surface for each page and example panel, and has one control after another placed on the right
// surface. Every placed control is bound to the page set under its table name, and clicks are
// passed back to the page set's methods. A surface remembers its last matrix, so the order of
// controls in the table decides where cells and status labels go.
QLabel* newLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  // Plain text keeps Qt from reading characters such as < in a text as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

// The widest a picture is shown beside a step's texts: the pictures are
// drawn larger, and would otherwise widen the window.
constexpr int kPictureWidth = 260;

// One step page or one panel: where its controls go.
struct Surface {
  // The parent for new controls; the layouts below only arrange them.
  QWidget* widget = nullptr;
  QVBoxLayout* texts = nullptr;
  QVBoxLayout* pictures = nullptr;  // none where nothing shows a picture
  QGridLayout* cells = nullptr;     // of the last matrix
  QButtonGroup* group = nullptr;
  // Cells per row in the last matrix; starting at 1 keeps the divisions by it valid.
  int columns = 1;
  // The id the next cell gets, so the latest cell is one less.
  int cellCount = 0;
};

// Texts take the whole width; a column of pictures stands at the right only
// when there are pictures to show.
Surface makeSurface(QWidget* widget, bool pictures) {
  Surface s;
  s.widget = widget;
  auto* row = new QHBoxLayout(widget);
  s.texts = new QVBoxLayout;
  // The stretch of 1 gives the texts the spare width, while the pictures keep to what they need.
  row->addLayout(s.texts, 1);
  if (pictures) {
    s.pictures = new QVBoxLayout;
    row->addLayout(s.pictures);
  }
  return s;
}

// Whether a step (or, with a panel's name, that panel) shows a picture.
bool showsPicture(const std::vector<ControlSpec>& controls, const char* panel) {
  for (const ControlSpec& c : controls) {
    // Panel names are compared by their characters, not by pointer. In the position table, image3
    // stands on panel3Example: asked without a panel, that step shows no picture, but asked for
    // panel3Example it does.
    if (c.kind == ControlKind::Image && (panel ? c.in && std::string_view(c.in) == panel : !c.in)) return true;
  }
  return false;
}

void wire(AdjustPages& pages, const ControlSpec& c, QAbstractButton* button) {
  // An Example button needs the panel it opens, other buttons the one they stand on. Thus
  // button3Example and label3Close both get panel3Example, the first from opens and the second
  // from in. A missing name becomes an empty string.
  const std::string panel = c.action == ControlAction::Example ? (c.opens ? c.opens : "") : (c.in ? c.in : "");
  // The button is also the connection's context, so the connection ends with it. The page set is
  // held by reference and must outlive the widgets; AdjustPagesView sees to this by deleting its
  // view in its destructor.
  QObject::connect(button, &QAbstractButton::clicked, button, [&pages, action = c.action, panel] {
    switch (action) {
      case ControlAction::Confirm:
        pages.pushCheck();
        break;
      case ControlAction::Example:
        pages.pushExample(panel);
        break;
      case ControlAction::ClosePanel:
        pages.pushClose(panel);
        break;
      case ControlAction::Readjust:
        pages.pushReadjust();
        break;
      case ControlAction::Return:
        pages.pushReturn();
        break;
      // Controls with other actions, such as a plain check box, are connected too, but their
      // clicks do nothing here.
      default:
        break;
    }
  });
}

// Makes one control on the surface, names it and binds it. A matrix also resets the surface's cell
// state, which the cells and status labels after it use.
void add(AdjustPages& pages, Outlets& outlets, Surface& s, const ControlSpec& c) {
  QWidget* parent = s.widget;
  switch (c.kind) {
    case ControlKind::Heading:
    case ControlKind::Title:
    case ControlKind::Text: {
      auto* l = newLabel(parent, c.outlet);
      // The look of every page set's steps; on a panel a title heads its text.
      if (c.kind == ControlKind::Heading) styleStepLabel(l);
      if (c.kind == ControlKind::Title) styleStepTitle(l);
      s.texts->addWidget(l);
      pages.bindOutlet(c.outlet, outlets.bind<TextOutlet>(static_cast<QWidget*>(l)));
      break;
    }
    case ControlKind::Check: {
      auto* box = new QCheckBox(parent);
      box->setObjectName(c.outlet);
      s.texts->addWidget(box);
      pages.bindOutlet(c.outlet, outlets.bind<CheckOutlet>(static_cast<QAbstractButton*>(box)));
      wire(pages, c, box);
      break;
    }
    case ControlKind::Popup: {
      auto* box = new QComboBox(parent);
      box->setObjectName(c.outlet);
      box->setMinimumWidth(120);
      box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      auto* row = new QHBoxLayout;
      if (c.caption) {
        auto* caption = new QLabel(QString::fromUtf8(c.caption), parent);
        caption->setMinimumWidth(24);
        row->addWidget(caption);
      }
      row->addWidget(box);
      row->addStretch(1);
      s.texts->addLayout(row);
      pages.bindOutlet(c.outlet, outlets.bind<PopupOutlet>(box));
      break;
    }
    case ControlKind::Image: {
      auto* picture = new QLabel(parent);
      picture->setObjectName(c.outlet);
      picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
      picture->setMaximumWidth(kPictureWidth);
      // The picture column exists here because the surface was made with showsPicture looking over
      // the same step and panel; without that check this would be a null pointer.
      s.pictures->addWidget(picture);
      pages.bindOutlet(c.outlet, outlets.bind<ImageOutlet>(picture));
      break;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(parent);
      button->setObjectName(c.outlet);
      auto* row = new QHBoxLayout;
      row->addWidget(button);
      row->addStretch(1);
      s.texts->addLayout(row);
      pages.bindOutlet(c.outlet, outlets.bind<TextOutlet>(static_cast<QWidget*>(button)));
      wire(pages, c, button);
      break;
    }
    case ControlKind::Matrix: {
      auto* box = new QWidget(parent);
      box->setObjectName(c.outlet);
      s.cells = new QGridLayout(box);
      s.cells->setContentsMargins(12, 0, 0, 0);
      // Each cell takes two grid columns, so a matrix of two columns uses 0 to 3 and column 4
      // takes up the spare width.
      s.cells->setColumnStretch(c.columns * 2, 1);
      s.group = new QButtonGroup(box);
      s.columns = c.columns;
      // Counting starts again, so the ids in each matrix's button group begin at 0.
      s.cellCount = 0;
      s.texts->addWidget(box);
      pages.bindOutlet(c.outlet, outlets.bind<MatrixOutlet>(box, s.group, c.columns));
      if (c.action == ControlAction::Result) {
        // idClicked reports clicks, not a selection made by the program, so setting the matrix
        // from code does not count as the operator's answer.
        QObject::connect(s.group, &QButtonGroup::idClicked, box, [&pages] { pages.selectResult(); });
      }
      break;
    }
    case ControlKind::Cell: {
      if (!s.cells) break;
      QWidget* box = s.cells->parentWidget();
      auto* radio = new QRadioButton(box);
      radio->setObjectName(c.outlet);
      // The id gives both the group id and the place. With two columns, ids 0 and 1 go to row 0 in
      // grid columns 0 and 2, and id 2 starts row 1.
      const int id = s.cellCount++;
      // A status label takes the column after the cells, so cells of a row
      // sit two grid columns apart.
      s.cells->addWidget(radio, id / s.columns, (id % s.columns) * 2);
      s.group->addButton(radio, id);
      pages.bindOutlet(c.outlet, outlets.bind<CheckOutlet>(static_cast<QAbstractButton*>(radio)));
      break;
    }
    case ControlKind::Status: {
      if (!s.cells || s.cellCount == 0) break;
      auto* l = newLabel(s.cells->parentWidget(), c.outlet);
      l->setWordWrap(false);
      // The label belongs to the cell added last: after id 1 in a matrix of two columns it lands
      // in row 0, grid column 3. It must therefore follow its cell in the table directly.
      const int id = s.cellCount - 1;
      s.cells->addWidget(l, id / s.columns, (id % s.columns) * 2 + 1);
      pages.bindOutlet(c.outlet, outlets.bind<TextOutlet>(static_cast<QWidget*>(l)));
      break;
    }
    case ControlKind::Panel:
      break;  // made by the caller
  }
}

}  // namespace

// The returned widget has no parent, so the caller owns it; the pages and dialogs are its
// descendants and go with it.
QWidget* buildAdjustView(AdjustPages& pages, Outlets& outlets) {
  const AdjustPagesTable& table = pages.table();
  auto* view = new QWidget;
  view->setObjectName(table.name);
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QStackedWidget(view);
  stack->setObjectName("_tab");
  outer->addWidget(stack);
  // Kept across the steps, because controls find their panel here by name.
  std::map<std::string, Surface> panels;
  for (const auto& step : table.steps) {
    auto* page = new QWidget(stack);
    stack->addWidget(page);
    Surface surface = makeSurface(page, showsPicture(step, nullptr));
    for (const ControlSpec& c : step) {
      if (c.kind == ControlKind::Panel) {
        // The dialog is a child of the view and not of the step page, so it takes no room in the
        // page's layout.
        auto* dialog = new QDialog(view);
        dialog->setObjectName(c.outlet);
        dialog->setMinimumWidth(420);
        panels.emplace(c.outlet, makeSurface(dialog, showsPicture(step, c.outlet)));
        pages.bindOutlet(c.outlet, outlets.bind<PanelOutlet>(dialog));
      } else if (c.in) {
        // A control that names a panel not yet listed is left out and gets no outlet.
        if (auto it = panels.find(c.in); it != panels.end()) add(pages, outlets, it->second, c);
      } else {
        add(pages, outlets, surface, c);
      }
    }
    // Added after the step's last control, so the spare height gathers below and the controls stay
    // at the top.
    surface.texts->addStretch(1);
    if (surface.pictures) surface.pictures->addStretch(1);
  }
  for (auto& [name, panel] : panels) {
    panel.texts->addStretch(1);
    if (panel.pictures) panel.pictures->addStretch(1);
  }
  pages._tab = outlets.bind<StepsOutlet>(stack);
  return view;
}

}  // namespace vemra::mainte::qt
