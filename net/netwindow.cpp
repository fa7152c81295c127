#include "net/netwindow.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace Net {

QDateEdit* declarationDateEdit(QWidget* parent, bool calendarPopup)
{
    auto* date = new QDateEdit(parent);
    date->setObjectName(QStringLiteral("dtpRq"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    if (calendarPopup)
        date->setCalendarPopup(true);
    return date;
}

void layoutCycleGroup(QGroupBox* group, QRadioButton* rb1, QRadioButton* rb2, QDateEdit* date)
{
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (QRadioButton* rb : {rb1, rb2})
        if (rb)
            grid->addWidget(rb, row++, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("截止日期："), group), row, 0);
    grid->addWidget(date, row, 1);
}

} // namespace Net
