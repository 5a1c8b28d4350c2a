/*
 * Builds a tree of timed scopes and prints it as a report. Start_Profile moves CurrentNode down to
 * the named child and Stop_Profile moves it back up once that node's outermost entry has returned,
 * so starts and stops must pair up in nested order. Nodes accumulate calls and milliseconds until
 * Reset zeroes them. The dump walks the same tree through an iterator and sets each node's
 * children against its own time.
 */
#include "foundation/kxQuickprof.h"

#include <cstdio>

#include "foundation/kxScalar.h"

namespace
{
// Started at program start-up; every profile time is measured on it.
kxClock gProfileClock;

const char* const kRootName = "Root";
const float kMicrosecondsPerMillisecond = 1000.f;

void printDots(int count)
{
	for (int i = 0; i < count; i++)
		putchar('.');
}

// Share of part in whole, in percent; 0 for a whole too small to divide by.
float percentOf(float part, float whole) { return whole > KX_EPSILON ? part / whole * 100.f : 0.f; }
}  // namespace

CProfileNode CProfileManager::Root(kRootName, nullptr);
CProfileNode* CProfileManager::CurrentNode = &CProfileManager::Root;
int CProfileManager::FrameCounter = 0;
unsigned int CProfileManager::ResetTime = 0;

CProfileNode::CProfileNode(const char* name, CProfileNode* parent)
	: Name(name),
	  TotalCalls(0),
	  TotalTime(0),
	  StartTime(0),
	  RecursionCounter(0),
	  Parent(parent),
	  Child(nullptr),
	  Sibling(nullptr),
	  m_userPtr(nullptr)
{
	Reset();
}

CProfileNode::~CProfileNode() { CleanupMemory(); }

// Each delete runs the destructor, which calls this again, so the recursion follows both chains.
// Nulling the links makes a repeated call harmless.
void CProfileNode::CleanupMemory()
{
	delete Child;
	Child = nullptr;
	delete Sibling;
	Sibling = nullptr;
}

CProfileNode* CProfileNode::Get_Sub_Node(const char* name)
{
	// Compares pointers, not text, so a lookup costs no string comparison.
	for (CProfileNode* child = Child; child; child = child->Sibling)
		if (child->Name == name)
			return child;
	// Nodes live as long as the process (CleanupMemory frees them) and are not
	// engine objects: they come from the ordinary heap so that the aligned
	// allocation counters still balance once every world has been torn down.
	CProfileNode* node = new CProfileNode(name, this);
	// Inserting at the head means reports list the newest child first.
	node->Sibling = Child;
	Child = node;
	return node;
}

// RecursionCounter is left alone, so scopes open during a reset still match their later Return.
void CProfileNode::Reset()
{
	TotalCalls = 0;
	TotalTime = 0.f;
	if (Child)
		Child->Reset();
	if (Sibling)
		Sibling->Reset();
}

void CProfileNode::Call()
{
	TotalCalls++;
	if (RecursionCounter++ == 0)
		StartTime = CProfileManager::Get_Ticks();
}

bool CProfileNode::Return()
{
	// TotalCalls is zero here when a reset came while the scope was open. Its StartTime then
	// predates the clock restart, so the interval is dropped.
	if (--RecursionCounter == 0 && TotalCalls != 0)
	{
		// Unsigned difference: correct across one wrap of the microsecond clock.
		const unsigned int elapsed = CProfileManager::Get_Ticks() - StartTime;
		TotalTime += float(elapsed) / kMicrosecondsPerMillisecond;
	}
	return RecursionCounter == 0;
}

CProfileIterator::CProfileIterator(CProfileNode* start) : CurrentParent(start), CurrentChild(start->Get_Child()) {}

void CProfileIterator::First() { CurrentChild = CurrentParent->Get_Child(); }

void CProfileIterator::Next() { CurrentChild = CurrentChild->Get_Sibling(); }

bool CProfileIterator::Is_Done() { return CurrentChild == nullptr; }

void CProfileIterator::Enter_Child(int index)
{
	CurrentChild = CurrentParent->Get_Child();
	while (CurrentChild != nullptr && index != 0)
	{
		index--;
		CurrentChild = CurrentChild->Get_Sibling();
	}
	if (CurrentChild != nullptr)
	{
		CurrentParent = CurrentChild;
		CurrentChild = CurrentParent->Get_Child();
	}
}

void CProfileIterator::Enter_Parent()
{
	if (CurrentParent->Get_Parent() != nullptr)
		CurrentParent = CurrentParent->Get_Parent();
	CurrentChild = CurrentParent->Get_Child();
}

unsigned int CProfileManager::Get_Ticks() { return gProfileClock.getTimeMicroseconds(); }

void CProfileManager::Start_Profile(const char* name)
{
	// Direct recursion stays on one node: entering A twice raises its counter to 2, the first stop
	// leaves it current and the second moves to the parent. A reached again through B becomes a
	// separate node under B.
	if (name != CurrentNode->Get_Name())
		CurrentNode = CurrentNode->Get_Sub_Node(name);
	CurrentNode->Call();
}

void CProfileManager::Stop_Profile()
{
	if (CurrentNode->Return())
		CurrentNode = CurrentNode->Get_Parent();
}

void CProfileManager::Reset()
{
	// The clock restarts first, so that the root's first StartTime and ResetTime are both read on
	// the new time base.
	gProfileClock.reset();
	Root.Reset();
	Root.Call();
	FrameCounter = 0;
	ResetTime = Get_Ticks();
}

float CProfileManager::Get_Time_Since_Reset() { return float(Get_Ticks() - ResetTime) / kMicrosecondsPerMillisecond; }

void CProfileManager::dumpRecursive(CProfileIterator* profileIterator, int spacing)
{
	profileIterator->First();
	if (profileIterator->Is_Done())
		return;

	// The root's scope stays open under paired calls and so never adds to its TotalTime; the time
	// since the reset stands in for it.
	const float parentTime =
		profileIterator->Is_Root() ? Get_Time_Since_Reset() : profileIterator->Get_Current_Parent_Total_Time();
	// Before the first completed frame this is 0 and the per-frame figures are infinite.
	const int frames = Get_Frame_Count_Since_Reset();
	float accumulatedTime = 0.f;

	printDots(spacing);
	printf("----------------------------------\n");
	printDots(spacing);
	printf("Profiling: %s (total running time: %.3f ms) ---\n", profileIterator->Get_Current_Parent_Name(),
		   double(parentTime));

	int numChildren = 0;
	for (; !profileIterator->Is_Done(); profileIterator->Next(), numChildren++)
	{
		const float currentTime = profileIterator->Get_Current_Total_Time();
		accumulatedTime += currentTime;
		printDots(spacing);
		// The percentage uses total time but the milliseconds are per frame: 50 ms of 200 ms over
		// 10 frames prints 25 % and 5 ms. The call count is the total.
		printf("%d -- %s (%.2f %%) :: %.3f ms / frame (%d calls)\n", numChildren, profileIterator->Get_Current_Name(),
			   double(percentOf(currentTime, parentTime)), double(currentTime / float(frames)),
			   profileIterator->Get_Current_Total_Calls());
	}

	// Can happen when the dump runs inside an open scope, whose finished children are already
	// counted while its own time is not.
	if (parentTime < accumulatedTime)
		printf("what's wrong\n");
	printDots(spacing);
	printf("%s (%.3f %%) :: %.3f ms\n", "Unaccounted:", double(percentOf(parentTime - accumulatedTime, parentTime)),
		   double(parentTime - accumulatedTime));

	// Enter_Parent rewinds the cursor to the first child, so each child is found again by index.
	for (int i = 0; i < numChildren; i++)
	{
		profileIterator->Enter_Child(i);
		dumpRecursive(profileIterator, spacing + 3);
		profileIterator->Enter_Parent();
	}
}

void CProfileManager::dumpAll()
{
	CProfileIterator* profileIterator = Get_Iterator();
	dumpRecursive(profileIterator, 0);
	Release_Iterator(profileIterator);
}
