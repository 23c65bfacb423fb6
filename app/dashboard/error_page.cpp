/*
 * Two plain pages, each centred between stretches: one reports that the engine failed, the other
 * shows that something is still loading. The two setters of the error page write the same heading
 * and text, so the last one called decides what is read. The page does not try again itself; a
 * press on its button goes out as retryRequested().
 */
#include "app/dashboard/error_page.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"

namespace tarnwick {

ErrorPage::ErrorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorPage"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(40, 40, 40, 40);
    l->setSpacing(10);
    auto* title = new QLabel(tr("The engine is not responding"), this);
    title_ = title;
    title->setFont(pointFont(font(), 15, QFont::DemiBold));
    text_ = new WrappingLabel(this);
    text_->setObjectName(QStringLiteral("errorText"));
    text_->setAlignment(Qt::AlignCenter);
    // Lets the user select the message with the mouse and copy it.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    styleLabel(text_, 12, QFont::Normal, secondaryColor(palette()));
    auto* again = new QPushButton(tr("Try again"), this);
    connect(again, &QPushButton::clicked, this, &ErrorPage::retryRequested);
    l->addStretch();
    l->addWidget(title, 0, Qt::AlignCenter);
    l->addWidget(text_);
    l->addWidget(again, 0, Qt::AlignCenter);
    l->addStretch();
}

void ErrorPage::setError(const QString& text) {
    // The heading is written again because setEngineMissing() may have changed it; otherwise a
    // later failure would still stand under "not found".
    title_->setText(tr("The engine is not responding"));
    text_->setFullText(text);
}

void ErrorPage::setEngineMissing(const QStringList& searched) {
    title_->setText(tr("The engine was not found"));
    QString text =
        tr("Pellmark reads memory through its engine, tarnwick, and did not find it. "
           "It looked in these places:");
    // Puts every place on a line of its own, in the order given; an empty list leaves just the
    // introduction.
    for (const QString& place : searched) text += QStringLiteral("\n") + place;
    text_->setFullText(text);
}

QString ErrorPage::title() const { return title_->text(); }
QString ErrorPage::error() const { return text_->fullText(); }

LoadingPage::LoadingPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingPage"));
    auto* l = new QVBoxLayout(this);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0);  // a busy indicator
    busy->setMaximumWidth(120);
    busy->setTextVisible(false);
    busy->setAccessibleName(tr("Loading"));
    l->addStretch();
    l->addWidget(busy, 0, Qt::AlignCenter);
    l->addStretch();
}

}  // namespace tarnwick
