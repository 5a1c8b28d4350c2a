#ifndef KX_BOX_BOX_DETECTOR_H
#define KX_BOX_BOX_DETECTOR_H

#include "collision/narrowphase/kxDiscreteCollisionDetectorInterface.h"

class kxBoxShape;

// Closed-form contacts of two boxes (margins included, as sharp boxes): a
// separating-axis test over the 3 + 3 face normals and the 9 edge-pair
// directions, then, for a face axis, the incident face clipped against the
// reference face. Reports up to four points at once, one for an edge-edge
// contact, nothing when the boxes are separated (whatever the maximum
// distance of the input). Box 1 is shape A, box 2 shape B.
class kxBoxBoxDetector : public kxDiscreteCollisionDetectorInterface
{
public:
	kxBoxBoxDetector(const kxBoxShape* box1, const kxBoxShape* box2) : m_box1(box1), m_box2(box2) {}
	~kxBoxBoxDetector() override {}

	// swapResults is ignored.
	void getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw* debugDraw,
						  bool swapResults = false) override;

	// Keeps m of the n 2-D points (x, y pairs), always index i0 first, the
	// others chosen nearest to angle steps of 2*pi/m around the polygon's
	// centroid. Writes m indices to out. Needs 1 <= m <= n <= 8.
	static void cullPoints2(int n, const kxScalar points[], int m, int i0, int out[]);

	// Clips the quad (4 x, y pairs) against the rectangle |x| < h[0],
	// |y| < h[1]; returns the number of points written to ret (at most 8).
	static int intersectRectQuad2(const kxScalar h[2], const kxScalar quad[8], kxScalar ret[16]);

private:
	const kxBoxShape* m_box1;
	const kxBoxShape* m_box2;
};

#endif
