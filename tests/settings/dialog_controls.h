#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QWidget>

// The one control of a dialog known by name, as a user or a screen reader knows it: its accessible name
// (the caption), else the text of a button or check box, the title of a group box, or its object name
// where it has no caption. A name that finds no control, or more than one, ends the test program with
// the name, since every later step would act on the wrong control.
template <typename Control>
Control* Find(const QObject& dialog, const QString& name)
{
    const auto namedBy = [&dialog, &name](auto nameOf) {
        QList<Control*> found;
        for (Control* control : dialog.findChildren<Control*>()) {
            if (nameOf(control) == name)
                found << control;
        }
        return found;
    };
    const QList<Control*> tries[] = {
        namedBy([](Control* c) { return c->property("accessibleName").toString(); }),
        namedBy([](Control* c) {
            if (auto* button = qobject_cast<QAbstractButton*>(c))
                return button->text();
            if (auto* group = qobject_cast<QGroupBox*>(c))
                return group->title();
            return QString();
        }),
        namedBy([](Control* c) { return c->objectName(); }),
    };
    for (const QList<Control*>& found : tries) {
        if (found.size() > 1)
            qFatal("%d controls are named \"%s\"", int(found.size()), qPrintable(name));
        if (found.size() == 1)
            return found.first();
    }
    qFatal("no control is named \"%s\"", qPrintable(name));
}
