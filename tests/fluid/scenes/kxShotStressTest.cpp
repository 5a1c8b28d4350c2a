// Boxes shot at the ground of a scene with the framework's continuous-
// collision settings (motion threshold 0.5 m a step, swept sphere 0.9), from
// the default shot speed up to speeds that carry a box many times the
// ground's thickness in one step, and up to a thousand of them.
//
// What the settings guarantee, and so what is checked:
// - No box passes through the ground: a step that lowers a box's centre by
//   the motion threshold or more is swept, and ends with the box out of the
//   ground; over the ground no centre ever gets half a box below its top.
// - Overlaps come only from what the sweep does not cover: a motion under
//   the threshold (up to 0.5 m in one step before a contact exists) and a
//   corner turning down (the sweep keeps the body's rotation; up to the
//   half-diagonal minus the half size, 0.37 m). In a pile hit at 200 m/s a
//   resting box can thus be pushed some 0.8 m into the ground for a few
//   frames; each such overlap is undone within a second.
// - At the end every box over the ground rests on it or on others, none in
//   it, and at the default speed all of them end in a low pile.
// - No value of any body becomes non-finite, and every engine block and
//   manifold is released at the end.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "collision/dispatch/kxCollisionDispatcher.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "foundation/kxAlignedAllocator.h"
#include "support/BoxShooter.h"

namespace
{
// Scene 4 (Wave): a fluid and no bodies or script of its own, so the shots
// meet only the ground and one another.
const unsigned int kScene = 4;
const int kFramesBetweenShots = 2;
const int kSettleFrames = 180;
const kxScalar kTargetHalfWidth = kxScalar(12);
// 240 unit cubes over a 24 x 24 patch: a few layers at most.
const kxScalar kPileHeight = kxScalar(5);
// Shots come straight down from this height above their target, so that the
// ground takes their whole speed and at the default speed none slides away.
const kxVector3 kEyeAboveTarget(0, 50, 0);
// Deeper than resting contacts ever sink: an overlap to be undone.
const kxScalar kOverlapDepth = kxScalar(0.1);
// The longest an overlap may last.
const int kMaxOverlapFrames = 60;

bool finite(const kxVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

bool bodyIsFinite(const kxRigidBody& body)
{
	const kxTransform& t = body.getWorldTransform();
	return finite(t.getOrigin()) && finite(t.getBasis()[0]) && finite(t.getBasis()[1]) && finite(t.getBasis()[2]) &&
		   finite(body.getLinearVelocity()) && finite(body.getAngularVelocity());
}

// How far the lowest corner of a shot cube lies below the ground's top
// (negative: above it).
kxScalar depthInGround(const kxTransform& t)
{
	const kxMatrix3x3& basis = t.getBasis();
	const kxScalar reach =
		kxtest::kShotBoxHalfSize * (std::fabs(basis[1][0]) + std::fabs(basis[1][1]) + std::fabs(basis[1][2]));
	return kxtest::kGroundTopY - (t.getOrigin().y() - reach);
}

struct ShotCase
{
	int shots;
	kxScalar speed;
	const char* what;
};

void PrintTo(const ShotCase& c, std::ostream* out) { *out << c.shots << " boxes at " << c.speed << " m/s"; }

class kxShotStress : public ::testing::TestWithParam<ShotCase>
{
};

// 40 is the framework's default; one step of 1/60 s then moves a box 0.67,
// so it cannot pass the 3-thick ground. At 400 a step moves it 6.7 and at
// 4000 67, more than the whole way from the eye to the ground: only the
// swept test stops those. At those speeds many boxes are thrown sideways off
// the ground: the swept sphere (radius 0.9, wider than the cube) also meets
// neighbours the cube itself would pass, and its impulse pushes them away.
// A thousand boxes at 200 make a pile that fast boxes keep hitting.
const ShotCase kCases[] = {
	{240, 40, "default"}, {240, 400, "ten_times"}, {240, 4000, "hundred_times"}, {1000, 200, "thousand_at_200"}};

bool overGround(const kxVector3& p)
{
	return std::fabs(p.x()) < kxtest::kGroundHalfExtentXZ && std::fabs(p.z()) < kxtest::kGroundHalfExtentXZ;
}

std::string describe(const kxRigidBody& body)
{
	const kxVector3& p = body.getWorldTransform().getOrigin();
	const kxVector3& v = body.getLinearVelocity();
	std::ostringstream text;
	text << "at (" << p.x() << ", " << p.y() << ", " << p.z() << ") moving at (" << v.x() << ", " << v.y() << ", "
		 << v.z() << ")";
	return text.str();
}
}  // namespace

TEST_P(kxShotStress, NoShotBoxPassesThroughTheGroundAndAllStayFinite)
{
	const ShotCase& shot = GetParam();
	const int allocsBefore = gNumAlignedAllocs - gNumAlignedFree;
	const unsigned int savedScene = current_demo;
	current_demo = kScene;
	{
		kxHfFluidSceneHost host;
		host.startScenes();
		kxHfFluidRigidDynamicsWorld& world = *host.getHfFluidDynamicsWorld();
		kxtest::BoxShooter shooter(host);

		kxAlignedObjectArray<kxRigidBody*> shots;
		kxAlignedObjectArray<bool> leftGround;
		kxAlignedObjectArray<int> overlapFrames;
		kxAlignedObjectArray<kxScalar> centreBefore;
		kxScalar deepest = 0;
		const int frames = shot.shots * kFramesBetweenShots + kSettleFrames;
		for (int frame = 0; frame < frames; frame++)
		{
			if (frame % kFramesBetweenShots == 0 && shots.size() < shot.shots)
			{
				const kxVector3 target = shooter.groundTarget(kTargetHalfWidth);
				shots.push_back(shooter.shoot(target + kEyeAboveTarget, target, shot.speed));
				leftGround.push_back(false);
				overlapFrames.push_back(0);
				centreBefore.push_back(0);
			}
			for (int i = 0; i < shots.size(); i++)
				centreBefore[i] = shots[i]->getWorldTransform().getOrigin().y();
			host.stepCurrentScene();
			for (int i = 0; i < shots.size(); i++)
			{
				ASSERT_TRUE(bodyIsFinite(*shots[i])) << "shot " << i << " at frame " << frame;
				if (leftGround[i])
					continue;
				// One that leaves the ground's footprint must do so above
				// the top, over the edge; it is not followed further.
				const kxTransform& t = shots[i]->getWorldTransform();
				const kxScalar depth = depthInGround(t);
				ASSERT_GT(t.getOrigin().y(), kxtest::kGroundTopY - kxtest::kShotBoxHalfSize)
					<< "shot " << i << " at frame " << frame << " is half in the ground " << describe(*shots[i]);
				if (centreBefore[i] - t.getOrigin().y() >= kxtest::kShotCcdMotionThreshold)
				{
					ASSERT_LT(depth, kOverlapDepth) << "a swept motion of shot " << i << " at frame " << frame
													<< " ended in the ground " << describe(*shots[i]);
				}
				overlapFrames[i] = depth > kOverlapDepth ? overlapFrames[i] + 1 : 0;
				ASSERT_LE(overlapFrames[i], kMaxOverlapFrames)
					<< "shot " << i << " stays in the ground " << describe(*shots[i]);
				deepest = kxMax(deepest, depth);
				leftGround[i] = !overGround(t.getOrigin());
			}
		}
		::testing::Test::RecordProperty("deepest_overlap_mm", int(deepest * 1000));

		int scattered = 0;
		for (int i = 0; i < shots.size(); i++)
		{
			if (leftGround[i])
			{
				scattered++;
				continue;
			}
			// At rest on the ground or on other boxes, not in the ground.
			EXPECT_LT(depthInGround(shots[i]->getWorldTransform()), kOverlapDepth)
				<< "shot " << i << " ends in the ground " << describe(*shots[i]);
		}
		::testing::Test::RecordProperty("boxes_off_the_ground", scattered);
		if (shot.speed <= kxtest::kDefaultShotSpeed)
		{
			// At the framework's speed every box ends on the ground, in a
			// pile no higher than a few boxes.
			EXPECT_EQ(scattered, 0);
			for (int i = 0; i < shots.size(); i++)
				EXPECT_LT(shots[i]->getWorldTransform().getOrigin().y(), kxtest::kGroundTopY + kPileHeight)
					<< "shot " << i << " " << describe(*shots[i]);
			EXPECT_GT(kxtest::countContacts(world), shot.shots) << "the boxes rest on the ground and on one another";
		}
	}
	current_demo = savedScene;
	EXPECT_EQ(gNumManifold, 0);
	EXPECT_EQ(gNumAlignedAllocs - gNumAlignedFree, allocsBefore);
}

INSTANTIATE_TEST_SUITE_P(Shots, kxShotStress, ::testing::ValuesIn(kCases),
						 [](const ::testing::TestParamInfo<ShotCase>& info) { return info.param.what; });
