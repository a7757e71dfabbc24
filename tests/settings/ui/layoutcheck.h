// A window's controls laid out whole: no child control of a page (or of a
// group box on it) overlaps a sibling, and no label or button is narrower
// than it asks to be (its text would be cut).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace pages_test {

inline void ExpectLaidOutWhole(QWidget* page) {
    QApplication::processEvents();
    const auto children = page->findChildren<QWidget*>();
    auto placed = [page](QWidget* w) {
        QWidget* p = w->parentWidget();
        return w->isVisibleTo(page) && p && (p == page || p->inherits("QGroupBox"));
    };
    for (QWidget* a : children) {
        if (!placed(a)) continue;
        if (a->inherits("QLabel") || a->inherits("QAbstractButton")) {
            EXPECT_GE(a->width(), a->minimumSizeHint().width()) << a->objectName().toStdString() << " is cut";
        }
        for (QWidget* b : children) {
            if (a == b || !placed(b) || a->parentWidget() != b->parentWidget()) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->metaObject()->className() << " " << a->objectName().toStdString() << " covers "
                << b->metaObject()->className() << " " << b->objectName().toStdString();
        }
    }
}

}  // namespace pages_test
