/*
 * Checks the audio session that the whole process shares: the voice set-up must choose its
 * category and option, and unknown options must be refused. Both tests act on that one object, so
 * each starts from whatever state an earlier one left.
 */
#include "platform/audio_session.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>

using platform::AudioSession;

TEST(AudioSession, VoiceSetUpIsPlayAndRecordToTheSpeaker) {
  AudioSession::setUpForVoice();
  auto& session = AudioSession::sharedInstance();
  EXPECT_EQ(session.category(), AudioSession::Category::PlayAndRecord);
  EXPECT_EQ(session.categoryOptions(), unsigned(AudioSession::DefaultToSpeaker));
  // Active exactly when a sound server gives both directions (make test starts one).
  const bool devices =
      !QMediaDevices::defaultAudioOutput().isNull() && !QMediaDevices::defaultAudioInput().isNull();
  EXPECT_EQ(session.isActive(), devices);
}

TEST(AudioSession, UnknownOptionsAreRefused) {
  auto& session = AudioSession::sharedInstance();
  QString error;
  EXPECT_FALSE(session.setCategory(AudioSession::Category::PlayAndRecord, 2, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(session.setActive(true, 4, &error));
  // Switching off must succeed with or without sound devices, unlike the activation above.
  EXPECT_TRUE(session.setActive(false));
  EXPECT_FALSE(session.isActive());
}
