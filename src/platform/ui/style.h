#pragma once

#include <QColor>
#include <QFont>

namespace ui {

// The app's one look. Screens take colours, type and metrics from here so that every screen
// reads as part of the same app: a calm grey canvas, white cards, one blue accent.
struct Style {
  // Colours.
  static QColor accent() { return {18, 150, 219}; }         // bars, links, progress
  static QColor accentPressed() { return {14, 120, 176}; }  // a pressed accent control
  static QColor background() { return {236, 236, 236}; }    // every screen's canvas
  static QColor surface() { return {255, 255, 255}; }       // cells, cards, tab bar
  static QColor textPrimary() { return {34, 34, 34}; }
  static QColor textSecondary() { return {142, 142, 147}; }
  static QColor textOnAccent() { return {255, 255, 255}; }
  static QColor separator() { return {221, 221, 224}; }
  static QColor danger() { return {232, 72, 60}; }
  static QColor success() { return {52, 190, 90}; }
  static QColor dimming() { return {0, 0, 0, 128}; }        // behind modal content
  static QColor tipBackground() { return {0, 0, 0, 204}; }  // short tips: black at 0.8
  // Where the keys go; stands out on the accent, on white and on the canvas alike.
  static QColor focusRing() { return {255, 149, 0}; }
  static QColor focusRingEdge() { return {255, 255, 255}; }  // its inside, on orange

  // Type: one family; sizes are in points (1 point = 1 device-independent pixel).
  static QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
  static QFont boldSystemFont(qreal size) { return systemFont(size, QFont::DemiBold); }

  // Metrics in points.
  static constexpr int kScreenWidth = 375;
  static constexpr int kScreenHeight = 667;
  static constexpr int kStatusBarHeight = 20;
  static constexpr int kNavigationBarHeight = 44;
  static constexpr int kTabBarHeight = 49;
  static constexpr int kRowHeight = 44;
  static constexpr int kControlHeight = 44;
  static constexpr int kMargin = 16;
  static constexpr qreal kCardRadius = 15;
  static constexpr qreal kButtonRadius = 8;
  static constexpr qreal kHairline = 0.5;

  // Durations in milliseconds.
  static constexpr int kTransitionMs = 300;
};

}  // namespace ui
