/*
 * Turns shapes into wireframe line segments and hands each one at once to the three-vector
 * drawLine, which the application supplies. Nothing is stored between calls, so the helpers can be
 * called in any order. Compound shapes build on simpler ones through virtual calls: the capsule
 * uses drawSphere, and the cylinder and cone use drawArc for their circles. Overriding one of
 * those helpers therefore also changes the shapes built on it. Shapes with a transform are laid
 * out in local coordinates and moved to world space before a line is emitted.
 */
#include "foundation/kxIDebugDraw.h"

namespace
{
// Axis colours of drawTransform.
const kxScalar kAxisShade = kxScalar(0.7);
// Half-length of the two lines that show a plane.
const kxScalar kPlaneHalfExtent = kxScalar(100);
// drawSpherePatch keeps two rows of points on the stack; a row never holds more.
const int kMaxPatchRowPoints = 74;

// Requires axis in 0..2, since it indexes the vector directly. The cylinder and cone rotate the
// result by their basis to get the world directions drawArc needs.
kxVector3 unitAxis(int axis)
{
	kxVector3 v(0, 0, 0);
	v[axis] = kxScalar(1);
	return v;
}
}  // namespace

void kxIDebugDraw::drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& fromColor,
							const kxVector3& /*toColor*/)
{
	// Three arguments select the pure virtual overload, so this does not call itself.
	drawLine(from, to, fromColor);
}

void kxIDebugDraw::drawSphere(kxScalar radius, const kxTransform& transform, const kxVector3& color)
{
	const kxVector3& start = transform.getOrigin();
	const kxMatrix3x3& basis = transform.getBasis();
	// Each product is one basis column times radius, so any scale in the basis stretches the
	// diamonds with it.
	const kxVector3 xoffs = basis * kxVector3(radius, 0, 0);
	const kxVector3 yoffs = basis * kxVector3(0, radius, 0);
	const kxVector3 zoffs = basis * kxVector3(0, 0, radius);

	// XY diamond
	drawLine(start - xoffs, start + yoffs, color);
	drawLine(start + yoffs, start + xoffs, color);
	drawLine(start + xoffs, start - yoffs, color);
	drawLine(start - yoffs, start - xoffs, color);
	// XZ diamond
	drawLine(start - xoffs, start + zoffs, color);
	drawLine(start + zoffs, start + xoffs, color);
	drawLine(start + xoffs, start - zoffs, color);
	drawLine(start - zoffs, start - xoffs, color);
	// YZ diamond
	drawLine(start - yoffs, start + zoffs, color);
	drawLine(start + zoffs, start + yoffs, color);
	drawLine(start + yoffs, start - zoffs, color);
	drawLine(start - zoffs, start - yoffs, color);
}

void kxIDebugDraw::drawSphere(const kxVector3& p, kxScalar radius, const kxVector3& color)
{
	kxTransform tr;
	// The identity basis lines the diamonds up with the world axes.
	tr.setIdentity();
	tr.setOrigin(p);
	drawSphere(radius, tr, color);
}

void kxIDebugDraw::drawTriangle(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2, const kxVector3& /*n0*/,
								const kxVector3& /*n1*/, const kxVector3& /*n2*/, const kxVector3& color,
								kxScalar alpha)
{
	drawTriangle(v0, v1, v2, color, alpha);
}

void kxIDebugDraw::drawTriangle(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2, const kxVector3& color,
								kxScalar /*alpha*/)
{
	drawLine(v0, v1, color);
	drawLine(v1, v2, color);
	drawLine(v2, v0, color);
}

void kxIDebugDraw::drawAabb(const kxVector3& from, const kxVector3& to, const kxVector3& color)
{
	// Swapping from and to only negates halfExtents. The corner signs below cover both directions,
	// so the same box is drawn.
	const kxVector3 halfExtents = (to - from) * kxScalar(0.5);
	const kxVector3 center = (to + from) * kxScalar(0.5);
	// Edge walk over corner signs: from corner (+,+,+) and from the three
	// corners with exactly one '+', flip each axis once. The four start
	// corners share no edge, so the 12 lines are the 12 distinct edges.
	kxVector3 edgecoord(1, 1, 1);
	for (int i = 0; i < 4; i++)
	{
		for (int j = 0; j < 3; j++)
		{
			const kxVector3 pa = edgecoord * halfExtents + center;
			// The flip stays in place for the next j, so each pass is a connected path of three
			// edges. Pass 0 visits (1,1,1), (-1,1,1), (-1,-1,1) and (-1,-1,-1).
			edgecoord[j] *= kxScalar(-1);
			const kxVector3 pb = edgecoord * halfExtents + center;
			drawLine(pa, pb, color);
		}
		// Prepares the start corner of the next pass, for example (1,-1,-1) after pass 0. The last
		// pass has no successor, and the test keeps i = 3 from being used as an axis.
		edgecoord.setValue(-1, -1, -1);
		if (i < 3)
			edgecoord[i] *= kxScalar(-1);
	}
}

void kxIDebugDraw::drawTransform(const kxTransform& transform, kxScalar orthoLen)
{
	const kxVector3& start = transform.getOrigin();
	const kxMatrix3x3& basis = transform.getBasis();
	// Multiplying by a vector with a single nonzero entry picks that basis column, which is the
	// world direction of the local axis.
	drawLine(start, start + basis * kxVector3(orthoLen, 0, 0), kxVector3(kAxisShade, 0, 0));
	drawLine(start, start + basis * kxVector3(0, orthoLen, 0), kxVector3(0, kAxisShade, 0));
	drawLine(start, start + basis * kxVector3(0, 0, orthoLen), kxVector3(0, 0, kAxisShade));
}

void kxIDebugDraw::drawArc(const kxVector3& center, const kxVector3& normal, const kxVector3& axis, kxScalar radiusA,
						   kxScalar radiusB, kxScalar minAngle, kxScalar maxAngle, const kxVector3& color,
						   bool drawSect, kxScalar stepDegrees)
{
	const kxVector3& vx = axis;
	// With unit, perpendicular normal and axis, vx and vy form an orthonormal frame, and angles
	// grow from axis towards vy.
	const kxVector3 vy = normal.cross(axis);
	const kxScalar step = stepDegrees * KX_RADS_PER_DEG;
	// The count is truncated, so segments can be longer than asked: 95 degrees at a step of 10
	// gives 9 segments of about 10.6 degrees. A range shorter than one step would give 0 and a
	// division by zero below, hence the minimum of 1.
	int nSteps = int((maxAngle - minAngle) / step);
	if (!nSteps)
		nSteps = 1;
	kxVector3 prev = center + radiusA * vx * kxCos(minAngle) + radiusB * vy * kxSin(minAngle);
	if (drawSect)
		drawLine(center, prev, color);
	for (int i = 1; i <= nSteps; i++)
	{
		// Computed from i rather than by adding a step each time, so rounding does not build up
		// and the last point falls on maxAngle.
		const kxScalar angle = minAngle + (maxAngle - minAngle) * kxScalar(i) / kxScalar(nSteps);
		const kxVector3 next = center + radiusA * vx * kxCos(angle) + radiusB * vy * kxSin(angle);
		drawLine(prev, next, color);
		prev = next;
	}
	if (drawSect)
		drawLine(center, prev, color);
}

void kxIDebugDraw::drawSpherePatch(const kxVector3& center, const kxVector3& up, const kxVector3& axis, kxScalar radius,
								   kxScalar minTh, kxScalar maxTh, kxScalar minPs, kxScalar maxPs,
								   const kxVector3& color, kxScalar stepDegrees)
{
	// Two rows of grid points: the previous row and the one being built.
	kxVector3 rowA[kMaxPatchRowPoints];
	kxVector3 rowB[kMaxPatchRowPoints];
	kxVector3* previousRow = rowA;
	kxVector3* currentRow = rowB;

	const kxVector3 upPole = center + up * radius;
	const kxVector3 downPole = center - up * radius;
	const kxVector3& kv = up;
	const kxVector3& iv = axis;
	const kxVector3 jv = kv.cross(iv);
	const kxScalar step = stepDegrees * KX_RADS_PER_DEG;

	// A latitude range reaching a pole stops one step short of it and is
	// closed by lines to the pole instead.
	bool drawUpPole = false;
	bool drawDownPole = false;
	if (minTh <= -KX_HALF_PI)
	{
		minTh = -KX_HALF_PI + step;
		drawUpPole = true;
	}
	if (maxTh >= KX_HALF_PI)
	{
		maxTh = KX_HALF_PI - step;
		drawDownPole = true;
	}
	// An inverted latitude range, tested after the limits above were applied, is replaced by the
	// whole sphere.
	if (minTh > maxTh)
	{
		minTh = -KX_HALF_PI + step;
		maxTh = KX_HALF_PI - step;
		drawUpPole = drawDownPole = true;
	}
	// Counts rows, one more than the intervals between them: 0 to 45 degrees at a step of 10 gives
	// 5 rows spaced 11.25 degrees apart. At least two rows are needed to keep the divisor of stepH
	// nonzero.
	int nHor = int((maxTh - minTh) / step) + 1;
	if (nHor < 2)
		nHor = 2;
	const kxScalar stepH = (maxTh - minTh) / kxScalar(nHor - 1);

	bool isClosed;
	if (minPs > maxPs)
	{
		// Starts one step after -pi because -pi and pi are the same meridian. The closing line of
		// each row spans the gap that remains.
		minPs = -KX_PI + step;
		maxPs = KX_PI;
		isClosed = true;
	}
	else
		isClosed = maxPs - minPs >= KX_2_PI;
	int nVert = int((maxPs - minPs) / step) + 1;
	if (nVert < 2)
		nVert = 2;
	// Keeps j inside the two stack rows. As stepV is derived after this cap, the full range is
	// still covered, only more coarsely: a full turn at a step of 4 degrees is cut to 74 points
	// about 4.9 degrees apart. Rows need no such cap, because just two are held at a time.
	if (nVert > kMaxPatchRowPoints)
		nVert = kMaxPatchRowPoints;
	const kxScalar stepV = (maxPs - minPs) / kxScalar(nVert - 1);

	for (int i = 0; i < nHor; i++)
	{
		const kxScalar th = minTh + kxScalar(i) * stepH;
		const kxScalar sth = radius * kxSin(th);
		const kxScalar cth = radius * kxCos(th);
		for (int j = 0; j < nVert; j++)
		{
			const kxScalar psi = minPs + kxScalar(j) * stepV;
			// Spherical to world coordinates: th = 0 and psi = 0 gives center + radius * axis, and
			// psi = 90 degrees moves the point to jv.
			currentRow[j] = center + cth * kxCos(psi) * iv + cth * kxSin(psi) * jv + sth * kv;
			if (i)
				drawLine(previousRow[j], currentRow[j], color);
			else if (drawDownPole)
				drawLine(downPole, currentRow[j], color);
			if (j)
				drawLine(currentRow[j - 1], currentRow[j], color);
			if (i == nHor - 1 && drawUpPole)
				drawLine(upPole, currentRow[j], color);
			// A closed patch gets one extra line per row, from its last column back to its first.
			// An open patch instead has its four corner points joined to the center.
			if (isClosed)
			{
				if (j == nVert - 1)
					drawLine(currentRow[0], currentRow[j], color);
			}
			else if ((i == 0 || i == nHor - 1) && (j == 0 || j == nVert - 1))
				drawLine(center, currentRow[j], color);
		}
		// Swaps the pointers, not the points: the finished row becomes the previous one and the
		// older buffer is overwritten next.
		kxSwap(previousRow, currentRow);
	}
}

void kxIDebugDraw::drawBox(const kxVector3& bbMin, const kxVector3& bbMax, const kxVector3& color)
{
	drawBox(bbMin, bbMax, kxTransform::getIdentity(), color);
}

void kxIDebugDraw::drawBox(const kxVector3& bbMin, const kxVector3& bbMax, const kxTransform& trans,
						   const kxVector3& color)
{
	// The four corners of the face z = min.z in loop order, and of z = max.z.
	kxVector3 low[4] = {kxVector3(bbMin.x(), bbMin.y(), bbMin.z()), kxVector3(bbMax.x(), bbMin.y(), bbMin.z()),
						kxVector3(bbMax.x(), bbMax.y(), bbMin.z()), kxVector3(bbMin.x(), bbMax.y(), bbMin.z())};
	kxVector3 high[4];
	for (int k = 0; k < 4; k++)
	{
		// Must run before low[k] is transformed, because it takes the local x and y from it.
		// Afterwards it would mix world x and y with a local z.
		high[k] = kxVector3(low[k].x(), low[k].y(), bbMax.z());
		low[k] = trans * low[k];
		high[k] = trans * high[k];
	}
	// The modulo closes the loop by joining corner 3 to corner 0. The three loops give four
	// bottom, four upright and four top edges.
	for (int k = 0; k < 4; k++)
		drawLine(low[k], low[(k + 1) % 4], color);
	for (int k = 0; k < 4; k++)
		drawLine(low[k], high[k], color);
	for (int k = 0; k < 4; k++)
		drawLine(high[k], high[(k + 1) % 4], color);
}

void kxIDebugDraw::drawCapsule(kxScalar radius, kxScalar halfHeight, int upAxis, const kxTransform& transform,
							   const kxVector3& color)
{
	// upAxis must be 0, 1 or 2. halfHeight reaches only to the sphere centers, so radius 1 and
	// halfHeight 2 span -3 to 3 along the axis.
	kxVector3 capStart(0, 0, 0);
	capStart[upAxis] = -halfHeight;
	kxVector3 capEnd(0, 0, 0);
	capEnd[upAxis] = halfHeight;

	kxTransform childTransform = transform;
	// Only the copy's origin is replaced. The end point is computed from the untouched parameter,
	// so the second sphere is not offset from the first.
	childTransform.getOrigin() = transform * capStart;
	drawSphere(radius, childTransform, color);
	childTransform.getOrigin() = transform * capEnd;
	drawSphere(radius, childTransform, color);

	// Four side lines, at +r and -r along each of the two other axes.
	const kxVector3& start = transform.getOrigin();
	const kxMatrix3x3& basis = transform.getBasis();
	const int sideAxes[2] = {(upAxis + 1) % 3, (upAxis + 2) % 3};
	for (int a = 0; a < 2; a++)
	{
		const int side = sideAxes[a];
		capStart[side] = capEnd[side] = radius;
		drawLine(start + basis * capStart, start + basis * capEnd, color);
		capStart[side] = capEnd[side] = -radius;
		drawLine(start + basis * capStart, start + basis * capEnd, color);
		// Cleared so that the next side axis starts without this offset; otherwise its lines would
		// be shifted diagonally. The upAxis entries keep their -halfHeight and +halfHeight.
		capStart[side] = capEnd[side] = kxScalar(0);
	}
}

void kxIDebugDraw::drawCylinder(kxScalar radius, kxScalar halfHeight, int upAxis, const kxTransform& transform,
								const kxVector3& color)
{
	const kxVector3& start = transform.getOrigin();
	const kxMatrix3x3& basis = transform.getBasis();
	kxVector3 offsetHeight(0, 0, 0);
	offsetHeight[upAxis] = halfHeight;
	kxVector3 offsetRadius(0, 0, 0);
	// The same axis serves as arcAxis below, so the circles start exactly where a side line ends.
	offsetRadius[(upAxis + 1) % 3] = radius;
	drawLine(start + basis * (offsetHeight + offsetRadius), start + basis * (-offsetHeight + offsetRadius), color);
	drawLine(start + basis * (offsetHeight - offsetRadius), start + basis * (-offsetHeight - offsetRadius), color);

	const kxVector3 normal = basis * unitAxis(upAxis);
	const kxVector3 arcAxis = basis * unitAxis((upAxis + 1) % 3);
	drawArc(start - basis * offsetHeight, normal, arcAxis, radius, radius, 0, KX_2_PI, color, false,
			kDefaultStepDegrees);
	drawArc(start + basis * offsetHeight, normal, arcAxis, radius, radius, 0, KX_2_PI, color, false,
			kDefaultStepDegrees);
}

void kxIDebugDraw::drawCone(kxScalar radius, kxScalar height, int upAxis, const kxTransform& transform,
							const kxVector3& color)
{
	const kxVector3& start = transform.getOrigin();
	const kxMatrix3x3& basis = transform.getBasis();
	kxVector3 offsetHeight(0, 0, 0);
	// height is the full height, unlike the halfHeight of the capsule and cylinder, and the
	// transform's origin lies midway between apex and base.
	offsetHeight[upAxis] = height * kxScalar(0.5);
	kxVector3 offsetRadius(0, 0, 0);
	offsetRadius[(upAxis + 1) % 3] = radius;
	kxVector3 offset2Radius(0, 0, 0);
	offset2Radius[(upAxis + 2) % 3] = radius;

	const kxVector3 apex = start + basis * offsetHeight;
	// The four lines end a quarter turn apart on the base circle drawn below.
	drawLine(apex, start + basis * (-offsetHeight + offsetRadius), color);
	drawLine(apex, start + basis * (-offsetHeight - offsetRadius), color);
	drawLine(apex, start + basis * (-offsetHeight + offset2Radius), color);
	drawLine(apex, start + basis * (-offsetHeight - offset2Radius), color);

	drawArc(start - basis * offsetHeight, basis * unitAxis(upAxis), basis * unitAxis((upAxis + 1) % 3), radius, radius,
			0, KX_2_PI, color, false, kDefaultStepDegrees);
}

void kxIDebugDraw::drawPlane(const kxVector3& planeNormal, kxScalar planeConst, const kxTransform& transform,
							 const kxVector3& color)
{
	// This point lies on the plane only if planeNormal has unit length: normal (0,1,0) with
	// planeConst 3 gives (0,3,0).
	const kxVector3 planeOrigin = planeNormal * planeConst;
	kxVector3 vec0, vec1;
	kxPlaneSpace1(planeNormal, vec0, vec1);
	const kxVector3 pt0 = planeOrigin + vec0 * kPlaneHalfExtent;
	const kxVector3 pt1 = planeOrigin - vec0 * kPlaneHalfExtent;
	const kxVector3 pt2 = planeOrigin + vec1 * kPlaneHalfExtent;
	const kxVector3 pt3 = planeOrigin - vec1 * kPlaneHalfExtent;
	// The end points are built in local space, so each one goes through the whole transform,
	// translation included.
	drawLine(transform * pt0, transform * pt1, color);
	drawLine(transform * pt2, transform * pt3, color);
}
