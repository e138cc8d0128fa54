// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/labelled_list.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace vellicor::ui {
namespace {

class LabelledList : public QAccessibleWidget {
  public:
    explicit LabelledList(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                // A list without a name of its own is announced by its value, as Qt's is.
                return Box()->accessibleName().isEmpty() ? Box()->currentText()
                                                         : Box()->accessibleName();
            case QAccessible::Value:
                return Box()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    // The list of items, as Qt's own drop-down list offers it.
    int childCount() const override { return Box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index != 0 || !Box()->view())
            return nullptr;
        return QAccessible::queryAccessibleInterface(Box()->view());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && Box()->view() && child->object() == Box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            Box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* LabelledListFactory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    auto* box = qobject_cast<QComboBox*>(object);
    // An editable list keeps Qt's own interface: its text is typed, not chosen. (The name may
    // come later: Qt makes a control's interface as soon as the control is made.)
    if (!box || box->isEditable())
        return nullptr;
    return new LabelledList(box);
}

}  // namespace

void InstallLabelledListAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(LabelledListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace vellicor::ui
