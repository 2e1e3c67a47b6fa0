/*
 * Checks the text labels that SignInUi::plainLabel builds. Their height for a width has to keep up
 * with later changes of text, font and margins, and their looks have to come from the font and
 * palette. Expected heights are not written as pixels but taken from a newly built QLabel with the
 * same settings, so the checks do not depend on the fonts of the machine.
 */
#include "features/auth/presentation/sign_in_widgets.h"

#include <QLabel>
#include <QTest>

namespace {

// What a label without any remembered answers says for the same text, font and width.
int freshHeight(const QLabel& like, int width) {
    // This label has never been asked for a size, so its answer cannot stem from an earlier text
    // or font.
    QLabel fresh;
    fresh.setTextFormat(Qt::PlainText);
    fresh.setWordWrap(like.wordWrap());
    fresh.setFont(like.font());
    fresh.setContentsMargins(like.contentsMargins());
    fresh.setText(like.text());
    return fresh.heightForWidth(width);
}

}  // namespace

class SignInWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainLabelSizesFollowTextFontAndMargins() {
        QWidget page;
        QLabel* label = SignInUi::plainLabel(QStringLiteral("Short"), &page, QStringLiteral("note"), 13, 400, QColor(), true);
        const int width = 120;
        const int shortHeight = label->heightForWidth(width);
        QCOMPARE(shortHeight, freshHeight(*label, width));
        const QSize shortMinimum = label->minimumSizeHint();

        // The label has already answered for "Short" at this width; an answer kept from then would
        // be too small now.
        label->setText(QStringLiteral("A much longer text that wraps over several lines at this width"));
        QCOMPARE(label->heightForWidth(width), freshHeight(*label, width));
        QVERIFY(label->heightForWidth(width) > shortHeight);
        QVERIFY(label->minimumSizeHint() != shortMinimum);

        QFont larger = label->font();
        larger.setPixelSize(22);
        label->setFont(larger);
        QCOMPARE(label->heightForWidth(width), freshHeight(*label, width));

        label->setContentsMargins(0, 10, 0, 10);
        QCOMPARE(label->heightForWidth(width), freshHeight(*label, width));
    }

    void plainLabelTakesItsLooksWithoutAStyleSheet() {
        QWidget page;
        QLabel* label = SignInUi::plainLabel(QStringLiteral("Hello"), &page, QStringLiteral("greeting"), 21, 800,
                                             QColor(0xFF102A43), false);
        QVERIFY(label->styleSheet().isEmpty());
        QCOMPARE(label->font().pixelSize(), 21);
        QCOMPARE(label->font().weight(), QFont::ExtraBold);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xFF102A43));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void labelStyledByAScreenSheetKeepsASheetOfItsOwn() {
        QWidget page;
        // The rule selects by object name, so "ageTag" must equal the name given to plainLabel
        // below.
        page.setStyleSheet(QStringLiteral("QLabel#ageTag { background: #E7EFFF; padding: 2px 8px; }"));
        QLabel* label = SignInUi::plainLabel(QString(), &page, QStringLiteral("ageTag"), 11, 700, QColor(), false);
        QVERIFY(label->styleSheet().contains(QStringLiteral("font-size: 11px")));
    }
};

QTEST_MAIN(SignInWidgetsTest)
#include "sign_in_widgets_test.moc"
