#pragma once

#include "core/json/json_util.h"
#include "core/theme/velmora_3d_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

// The colour sets of ThreeDIconBadge. "emerald" is a blue set and "sage" a pale blue one.
enum class ThreeDIconVariant { emerald, gold, sage, teal, ruby };

struct ThreeDIconColors {
    QColor gradientStart;
    QColor gradientEnd;
    QColor border;
    QColor shadow;
    QColor icon;

    bool operator==(const ThreeDIconColors&) const = default;
};

// The drawn icons that the wellness components use; callers may use them too.
struct WellnessIcons {
    static QIcon heart();
    static QIcon waterDrop();
    static QIcon spa();
    static QIcon walk();
    static QIcon restaurant();
    static QIcon checkCircle();
    static QIcon lock();
    static QIcon gift();
};

// A rounded square with a diagonal gradient, a thin border, a soft shadow and an icon in the
// middle.
class ThreeDIconBadge : public QWidget {
    Q_OBJECT

public:
    ThreeDIconBadge(const QIcon& icon, int boxSize, int iconSize, ThreeDIconVariant variant,
                    const QList<QColor>& customGradient = {}, QWidget* parent = nullptr);

    static ThreeDIconColors variantColors(ThreeDIconVariant variant);
    // A custom list of at least two colours replaces the gradient and tints the shadow;
    // anything shorter leaves the variant's colours untouched.
    static ThreeDIconColors colorsFor(ThreeDIconVariant variant,
                                      const QList<QColor>& customGradient);
    static QList<BoxShadow> shadowsFor(qreal boxSize, const ThreeDIconColors& colors);
    // Paints a badge, shadows included, into `box`.
    static void paintBadge(QPainter& painter, const QRectF& box, const QIcon& icon,
                           qreal iconSize, const ThreeDIconColors& colors);
    // The same in two steps: the shadows and the icon, at `dpr`, are made now, and the paint
    // returned only draws, so it may run inside paintInPoolTask.
    static std::function<void(QPainter&)> preparedBadge(const QRectF& box, const QIcon& icon,
                                                        qreal iconSize, const ThreeDIconColors& colors,
                                                        qreal dpr);

    QIcon icon() const { return m_icon; }
    int boxSize() const { return m_boxSize; }
    int iconSize() const { return m_iconSize; }
    ThreeDIconVariant variant() const { return m_variant; }
    ThreeDIconColors colors() const { return m_colors; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    int m_boxSize;
    int m_iconSize;
    ThreeDIconVariant m_variant;
    ThreeDIconColors m_colors;
};

// The constant illustration of the hero: a lit sphere with a leaf and three small badges.
class WellnessScene : public QWidget {
    Q_OBJECT

public:
    explicit WellnessScene(QWidget* parent = nullptr);

    static void paintScene(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dark blue banner at the top of patient pages.
class WellnessHero : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 24;
    static constexpr int kRadius = 28;
    static constexpr int kWideAbove = 580;
    static constexpr int kSceneGapBeside = 20;
    static constexpr int kSceneGapBelow = 14;

    WellnessHero(const QString& title, const QString& subtitle, bool showScene = false,
                 QWidget* parent = nullptr);

    static QString caption();
    // Whether the scene stands beside the text for this width inside the padding.
    static bool sceneBesideTextFor(int innerWidth);

    QString title() const;
    void setTitle(const QString& title);
    QString subtitle() const;
    bool showsScene() const { return m_scene != nullptr; }
    // For the current width; false when there is no scene.
    bool isSceneBesideText() const;
    int innerWidth() const;

    QWidget* textBlock() const { return m_textBlock; }
    WellnessScene* scene() const { return m_scene; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _placeContent();

    QWidget* m_textBlock = nullptr;
    QLabel* m_captionLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    WellnessScene* m_scene = nullptr;
};

// A tappable tile with a badge, a title and a subtitle. Without a tap action it is disabled.
class WellnessAction : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kRadius = 20;
    static constexpr int kPadding = 16;

    WellnessAction(const QIcon& icon, const QString& title, const QString& subtitle,
                   std::function<void()> onTap, ThreeDIconVariant variant,
                   QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // For a tile whose subtitle counts something (the water of the day).
    void setSubtitle(const QString& subtitle);
    ThreeDIconBadge* badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::function<void()> m_onTap;
    ThreeDIconBadge* m_badge = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    QVariantAnimation* m_ripple = nullptr;
    QPointF m_rippleCentre;
};

// What an AchievementCard shows for one milestone map.
struct AchievementView {
    bool unlocked = false;
    bool rewardClaimed = false;
    qint64 rewardCoins = 0;
    // 0..1
    qreal progressFraction = 0;
    bool walking = false;
    QString name;
    QString description;
    QString progressText;
    QString rewardText;
    bool showsClaimButton = false;

    static AchievementView fromJson(const Json& achievement);
};

// A white card for one wellness milestone, with its progress and the button that claims its
// coin reward.
class AchievementCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRadius = 22;
    static constexpr int kPadding = 20;

    // Without a claim action the claim button, where there is one, is disabled.
    AchievementCard(const Json& achievement, std::function<void()> onClaim,
                    QWidget* parent = nullptr);

    const AchievementView& view() const { return m_view; }
    // Null when the milestone offers no claim.
    QPushButton* claimButton() const { return m_claimButton; }
    ThreeDIconBadge* badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AchievementView m_view;
    std::function<void()> m_onClaim;
    ThreeDIconBadge* m_badge = nullptr;
    QPushButton* m_claimButton = nullptr;
};
