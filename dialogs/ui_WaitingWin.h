// Widget tree of the busy indicator.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QSizePolicy>

namespace Ui {

class WaitingWin {
public:
    // Both pointers are null until setupUi runs; WaitingWin uses label_waiting right after calling
    // it.
    QGridLayout* gridLayout = nullptr;
    QLabel* label_waiting = nullptr;

    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) {
            dialog->setObjectName("WaitingWin");
        }
        // Starts at 253 by 196, larger than the 150 by 150 label, so the layout leaves transparent
        // room around it.
        dialog->resize(253, 196);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(0);
        policy.setHeightForWidth(dialog->sizePolicy().hasHeightForWidth());
        dialog->setSizePolicy(policy);
        dialog->setMinimumSize(QSize(0, 0));
        // The limits are left wide open, so the layout alone bounds the size.
        dialog->setMaximumSize(QSize(99999, 99999));
        dialog->setStyleSheet("background-color: transparent;");

        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName("gridLayout");

        label_waiting = new QLabel(dialog);
        label_waiting->setObjectName("label_waiting");
        // Equal minimum and maximum fix the label at 150 by 150, and scaled contents stretch each
        // frame of the animation to fill it.
        label_waiting->setMinimumSize(QSize(150, 150));
        label_waiting->setMaximumSize(QSize(150, 150));
        label_waiting->setStyleSheet("background-color: transparent;");
        label_waiting->setScaledContents(true);
        gridLayout->addWidget(label_waiting, 0, 0, 1, 1);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    // The label's text is emptied so that only the movie set by WaitingWin shows in it.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("WaitingWin", "WaitingWin", nullptr));
        label_waiting->setText(QString());
    }
};

}  // namespace Ui
