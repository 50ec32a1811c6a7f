// The node animator's canned animations. Distances are measured on the visible area (W x H) at
// the moment a preset starts, times the group scale factor s, so a group drawn at half size
// still travels a whole screen. Sections: helpers, fly in, fly out, pops and tints, fly past,
// jump, reveal, spin, stretch.
#include <stdexcept>

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "ui/QZXNodeAnimator.h"
#include "ui/ScreenMetrics.h"

using namespace engine;

namespace {

// Builds the ready-made group animations out of engine actions. Most presets measure the distance,
// put the nodes in their starting state and hand one action to a staggered runner, which clones it
// for each node. The group scale is read before the nodes are changed, since the distance depends
// on it. Jump, reveal, spin and stretch build an action per node instead, because each node has a
// target place of its own. The last three also check for the key's parent before they touch a
// node.
Size visibleSize() {
    return ui::ScreenMetrics::current().visibleSize();
}

// 0.975 of a scaled length: the 5 % product is formed in double precision and rounded to float.
float nearlyAcross(float length, float s) {
    // For a length of 1000 the margin is 50 and half of it is taken off: 975 at a factor of 1,
    // 1950 at a factor of 2.
    const float margin = static_cast<float>(static_cast<double>(length) * 0.05);
    return length * s - margin * s * 0.5f;
}

FiniteTimeAction* flyIn(Vec2 by) {
    // Starts fast and slows into place over 1 s. The move is relative, so one action fits every
    // node wherever it rests.
    return EaseExponentialOut::create(MoveBy::create(1.0f, by));
}

FiniteTimeAction* flyOut(Vec2 by) {
    // Half a second, slow at both ends, and again relative to each node's own place.
    return EaseExponentialInOut::create(MoveBy::create(0.5f, by));
}

FiniteTimeAction* swell() {
    // The scales are absolute: whatever scale a node starts from, it ends at 1.0. Groups that rest
    // at another scale need `swellAbout`.
    return Sequence::create(ScaleTo::create(0.2f, 1.5f), ScaleTo::create(0.2f, 1.0f));
}

// Up to 1.5 times the scale the nodes rest at and back to it.
FiniteTimeAction* swellAbout(float rest) {
    // For a resting scale of 0.8 the peak is 1.2, and the node returns to 0.8.
    return Sequence::create(ScaleTo::create(0.2f, 1.5f * rest), ScaleTo::create(0.2f, rest));
}

// The callback, if any, as the last part of a sequence.
std::vector<FiniteTimeAction*> thenCall(std::vector<FiniteTimeAction*> parts,
                                        const QZXNodeAnimator::Callback& callback) {
    // The list is taken by value, so the caller's own stays unchanged. An empty callback must not
    // become an action, hence the test.
    if (callback) {
        parts.push_back(CallFunc::create(callback));
    }
    return parts;
}

}  // namespace

// --- fly in --------------------------------------------------------------------------------------

void QZXNodeAnimator::animateInFlyInFromLeft(const std::string& key, float totalDelay,
                                             const Callback& cb) {
    // Kept in one variable because the shift and the flight must cancel out exactly: at a width of
    // 1000 and a group scale of 0.5 the nodes jump 2000 to the left and fly 2000 back.
    const float across = visibleSize().width * getScale(key);
    // The whole group moves at once, so nodes still waiting for their turn wait off to the left.
    offsetAllNodesPositionBy(key, {-across, 0});
    runActionOnAllNodesSequentially(key, flyIn({across, 0}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInFlyInFromRight(const std::string& key, float totalDelay,
                                              const Callback& cb) {
    const float across = visibleSize().width * getScale(key);
    offsetAllNodesPositionBy(key, {across, 0});
    // Runs in reverse, so the last node enters first and node 0, entering last, carries the
    // callback.
    runActionOnAllNodesSequentiallyReverse(key, flyIn({-across, 0}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInFlyInFromTop(const std::string& key, float totalDelay,
                                            const Callback& cb) {
    const float down = visibleSize().height * getScale(key);
    // Y grows upwards: the start is above the resting place and the flight has a negative y.
    offsetAllNodesPositionBy(key, {0, down});
    runActionOnAllNodesSequentially(key, flyIn({0, -down}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInFlyInFromBottom(const std::string& key, float totalDelay,
                                               const Callback& cb) {
    const float up = visibleSize().height * getScale(key);
    // The mirror of the entry from the top: first below the resting place, then up by the same
    // length.
    offsetAllNodesPositionBy(key, {0, -up});
    runActionOnAllNodesSequentially(key, flyIn({0, up}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInDropFromTop(const std::string& key, float totalDelay,
                                           const Callback& cb) {
    const float down = visibleSize().height * getScale(key);
    offsetAllNodesPositionBy(key, {0, down});
    // Differs from the fly-in from the top in its easing only: the nodes reach their place early
    // and rebound from it before they settle within the same 1 s.
    runActionOnAllNodesSequentially(key, EaseBounceOut::create(MoveBy::create(1.0f, {0, -down})),
                                    totalDelay, false, cb);
}

// --- fly out -------------------------------------------------------------------------------------

void QZXNodeAnimator::animateOutFlyOutToLeft(const std::string& key, float totalDelay,
                                             const Callback& cb) {
    // No shift beforehand, as the nodes leave from where they stand. Afterwards they stay at the
    // far place, still attached to their parent, because the removal flag is false.
    const float across = nearlyAcross(visibleSize().width, getScale(key));
    runActionOnAllNodesSequentially(key, flyOut({-across, 0}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateOutFlyOutToRight(const std::string& key, float totalDelay,
                                              const Callback& cb) {
    const float across = nearlyAcross(visibleSize().width, getScale(key));
    // The last node leaves first here, the reverse of the exit to the left.
    runActionOnAllNodesSequentiallyReverse(key, flyOut({across, 0}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateOutFlyOutToTop(const std::string& key, float totalDelay,
                                            const Callback& cb) {
    const float up = nearlyAcross(visibleSize().height, getScale(key));
    runActionOnAllNodesSequentially(key, flyOut({0, up}), totalDelay, false, cb);
}

void QZXNodeAnimator::animateOutFlyOutToBottom(const std::string& key, float totalDelay,
                                               const Callback& cb) {
    const float down = nearlyAcross(visibleSize().height, getScale(key));
    // Downwards is negative y, by the same shortened distance as the exit to the top.
    runActionOnAllNodesSequentially(key, flyOut({0, -down}), totalDelay, false, cb);
}

// --- pops and tints ------------------------------------------------------------------------------

void QZXNodeAnimator::animateInTypewriterForward(const std::string& key, float totalDelay,
                                                 const Callback& cb) {
    // Hides the group at once by scale, not by opacity. A move preset started in this state would
    // read a scale of 0, for which `getScale` returns 1.
    setAllNodesScale(key, 0);
    // A scaling of no duration makes each node pop up when its delay ends: five nodes over 1 s
    // appear at 0, 0.25, 0.5, 0.75 and 1 s. They end at 1.0, whatever scale they had before.
    runActionOnAllNodesSequentially(key, ScaleTo::create(0, 1.0f), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInTypewriterBackward(const std::string& key, float totalDelay,
                                                  const Callback& cb) {
    setAllNodesScale(key, 0);
    // The same pop from the last node to the first, with the callback after node 0.
    runActionOnAllNodesSequentiallyReverse(key, ScaleTo::create(0, 1.0f), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInSwell(const std::string& key, float totalDelay, float startScale,
                                     const Callback& cb) {
    // The nodes hold this scale until their turn, so 0 keeps them unseen until they swell. They
    // finish at 1.0, not at the start scale.
    setAllNodesScale(key, startScale);
    runActionOnAllNodesSequentially(key, swell(), totalDelay, false, cb);
}

void QZXNodeAnimator::animateInSwellAbout(const std::string& key, float totalDelay, float rest,
                                          const Callback& cb) {
    // Here the waiting scale and the final scale are the same, so nodes don't jump in size before
    // or after the swell.
    setAllNodesScale(key, rest);
    runActionOnAllNodesSequentially(key, swellAbout(rest), totalDelay, false, cb);
}

void QZXNodeAnimator::animateSwell(const std::string& key, float totalDelay, const Callback& cb) {
    // Sets no scale first: each node swells from the one it has and ends at 1.0.
    runActionOnAllNodesSequentially(key, swell(), totalDelay, false, cb);
}

void QZXNodeAnimator::animateRainbow(const std::string& key, float totalDelay, const Callback& cb) {
    // The nodes keep the last colour of the table. Each entry takes 0.2 s, so the eight of them
    // last 1.6 s per node; with a total delay of 2 s the callback comes after 3.6 s.
    static const Color3B kColors[] = {{255, 0, 0}, {255, 153, 51}, {255, 255, 0},  {0, 255, 0},
                                      {0, 0, 255}, {102, 0, 204},  {255, 51, 255}, {255, 255, 255}};
    std::vector<FiniteTimeAction*> tints;
    for (const Color3B& color : kColors) {
        tints.push_back(TintTo::create(0.2f, color));
    }
    runActionOnAllNodesSequentially(key, Sequence::create(tints), totalDelay, false, cb);
}

// --- fly past ------------------------------------------------------------------------------------

void QZXNodeAnimator::flyPastAndRemove(const std::string& key, float totalDelay,
                                       const Callback& cb) {
    const float s = getScale(key);
    const float across = visibleSize().width * s;
    // The length of the slow drift, 5 % of the width. Half of it is taken from each of the two
    // fast moves, so the three parts add up to twice `across`.
    const float pause = static_cast<float>(static_cast<double>(visibleSize().width) * 0.05) * s;
    // At a width of 1000 and a factor of 1 the nodes start 1000 to the left and move 975, 50 and
    // 975, ending 1000 to the right of their old place. The two scalings of 0.45 s fill the 0.9 s
    // of the drift exactly, so a change to one needs a change to the other.
    offsetAllNodesPositionBy(key, {-across, 0});
    // In to the middle, a slow drift with a swell, then out at the other side.
    FiniteTimeAction* pass = Sequence::create(
        EaseExponentialInOut::create(MoveBy::create(0.5f, {across - pause / 2, 0})),
        Spawn::create(MoveBy::create(0.9f, {pause, 0}),
                      Sequence::create(ScaleTo::create(0.45f, 1.5f), ScaleTo::create(0.45f, 1.0f))),
        EaseExponentialInOut::create(MoveBy::create(0.5f, {across - pause / 2, 0})));
    // Node 0 starts last, so it calls back and is then removed; the other nodes stay attached. The
    // key still lists the removed node until it is cleared.
    runActionOnAllNodesSequentiallyReverse(key, pass, totalDelay, true, cb);
}

// --- jump ----------------------------------------------------------------------------------------

void QZXNodeAnimator::animateJump(const std::string& key, float totalDelay, float height,
                                  const Callback& cb) {
    log("animateJump");
    // Doesn't use the staggered runner: that one refuses a single node, and it clones one action
    // for all, while each jump here has to land on its own node's place.
    const std::vector<Node*> nodes = nodesFor(key);
    const std::size_t n = nodes.size();
    // A single node has nobody to wait for and jumps at once.
    const float step = n > 1 ? totalDelay / static_cast<float>(n - 1) : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        Node* node = nodes[i];
        if (node == nullptr) {
            continue;
        }
        // The landing place is read now, not when the delay ends, so a node moved in between comes
        // down at its old place. Four nodes over 0.9 s jump at 0, 0.3, 0.6 and 0.9 s, and the last
        // lands at 1.4 s.
        std::vector<FiniteTimeAction*> parts{DelayTime::create(step * static_cast<float>(i)),
                                             JumpTo::create(0.5f, node->getPosition(), height, 1)};
        node->runAction(Sequence::create(i + 1 == n ? thenCall(parts, cb) : parts));
    }
}

// --- reveal --------------------------------------------------------------------------------------

void QZXNodeAnimator::animateInRevealFromLeft(const std::string& key, float duration,
                                              const Callback& cb) {
    // The parent is only required to exist; this animation neither moves nor measures it.
    Node* parent = parentFor(key);
    if (parent == nullptr) {
        throw std::logic_error(
            "animateInRevealFromLeft need a parent node, call addParentNodeForKey before "
            "animateInSpin with same key of other child nodes");
    }
    const std::vector<Node*> nodes = nodesFor(key);
    // Everything is made transparent first, so that the others can fade in; node 0 is made opaque
    // again below.
    setAllNodesOpacity(key, 0);
    Node* front = nodes.empty() ? nullptr : nodes[0];
    if (front == nullptr) {
        return;
    }
    front->setOpacity(255);
    // Node 0 stands in front while the others unfold from behind it, then takes its own place
    // in the drawing order again.
    const int z = front->getLocalZOrder();
    front->setLocalZOrder(z + 10);
    // The delay equals the length of the other nodes' moves, so the drawing order is restored, and
    // the callback made, once they have arrived.
    front->runAction(
        Sequence::create(thenCall({DelayTime::create(duration), CallFuncN::create([z](Node* node) {
                                       // The node may have been taken from its parent during the
                                       // delay. With a parent the change goes through
                                       // `reorderChild`; without one only the node's own value is
                                       // set.
                                       if (node->getParent() != nullptr) {
                                           node->getParent()->reorderChild(node, z);
                                       } else {
                                           node->setLocalZOrder(z);
                                       }
                                   })},
                                  cb)));
    // Starts at 1 because node 0 stays where it is and gives the others their starting x.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        Node* node = nodes[i];
        if (node == nullptr) {
            continue;
        }
        // Has to be read before the node is moved below, as it is the target of the unfolding.
        const Vec2 place = node->getPosition();
        FiniteTimeAction* unfold =
            Spawn::create(EaseExponentialOut::create(MoveTo::create(duration, place)),
                          EaseExponentialOut::create(FadeIn::create(duration)));
        // Only x changes: with node 0 at x 100, a node resting at (300, 40) starts at (100, 40)
        // and slides sideways while it fades in.
        node->setPosition(front->getPositionX(), place.y);
        node->runAction(unfold);
    }
}

// --- spin ----------------------------------------------------------------------------------------

void QZXNodeAnimator::animateInSpin(const std::string& key, float duration, int turns,
                                    const Callback& cb) {
    Node* parent = parentFor(key);
    if (parent == nullptr) {
        throw std::logic_error(
            "animateInSpin need a parent node, call addParentNodeForKey before animateInSpin "
            "with same key of other child nodes");
    }
    // Two turns give 720 degrees, and a negative count spins the other way. Whole turns bring the
    // parent and the nodes back to the angles they started from.
    const float degrees = 360.0f * static_cast<float>(turns);
    setAllNodesOpacity(key, 0);
    for (Node* node : nodesFor(key)) {
        if (node == nullptr) {
            continue;
        }
        // Remembered before the node is moved to the middle of the parent's width, so that it can
        // spread out to its own place again.
        const Vec2 place = node->getPosition();
        node->setPosition(parent->getContentSize().width / 2, place.y);
        // The children turn against the parent, so they stay upright while it carries them.
        node->runAction(Spawn::create(EaseExponentialOut::create(MoveTo::create(duration, place)),
                                      EaseSineOut::create(RotateBy::create(duration, -degrees)),
                                      FadeIn::create(duration)));
    }
    // Must have the same duration and easing as the nodes' counter-turn; otherwise the two would
    // not cancel out midway and the nodes would tilt. The callback hangs on the parent, so it
    // comes even when the group is empty.
    parent->runAction(
        Sequence::create(thenCall({EaseSineOut::create(RotateBy::create(duration, degrees))}, cb)));
}

// --- stretch -------------------------------------------------------------------------------------

void QZXNodeAnimator::animateStretchElastic(const std::string& key, float outDuration,
                                            float returnDuration, float stretchFactor,
                                            const Callback& cb) {
    Node* parent = parentFor(key);
    if (parent == nullptr) {
        throw std::logic_error(
            "animateStretchElastic need a parent node, call addParentNodeForKey before "
            "animateInSpin with same key of other child nodes");
    }
    const std::vector<Node*> nodes = nodesFor(key);
    // The parent is only measured here; the nodes do all the moving.
    const float parentWidth = parent->getContentSize().width;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node* node = nodes[i];
        if (node == nullptr) {
            continue;
        }
        // The absolute place to return to, read before any move starts.
        const Vec2 place = node->getPosition();
        // Two moves in a row at an unchanged y. With a parent width of 400 and a factor of 1.5, a
        // node at x 300 goes to (300 - 100) * 1.5 = 300 and one at x 400 goes to 450. The way back
        // is elastic: the node swings about its place before it comes to rest.
        std::vector<FiniteTimeAction*> parts{
            MoveTo::create(outDuration, {(place.x - parentWidth * 0.25f) * stretchFactor, place.y}),
            EaseElasticOut::create(MoveTo::create(returnDuration, place), 0.3f)};
        // There is no stagger, and the nodes share both durations, so the last one finishing means
        // that all have; the callback comes after `outDuration` plus `returnDuration`.
        node->runAction(Sequence::create(i + 1 == nodes.size() ? thenCall(parts, cb) : parts));
    }
}
