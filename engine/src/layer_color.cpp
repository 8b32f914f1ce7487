/*
 * Draws a colour layer as one untextured quad, adding the transformed width and height edges to
 * the matrix's translation to get the four corners; a fully transparent layer adds nothing.
 */
#include <engine/node.h>
#include <engine/renderer.h>

namespace engine {

void LayerColor::draw(Renderer& renderer, const Affine& m) {
    if (opacity_ == 0) return;
    const float w = contentSize_.width, h = contentSize_.height;
    const Color4B c{color_.r, color_.g, color_.b, opacity_};
    const float ax = m.a * w, ay = m.b * w, bx = m.c * h, by = m.d * h;
    Quad q;
    q.bl = {m.tx, m.ty, 0, 0, c};
    q.br = {m.tx + ax, m.ty + ay, 0, 0, c};
    q.tl = {m.tx + bx, m.ty + by, 0, 0, c};
    q.tr = {m.tx + ax + bx, m.ty + ay + by, 0, 0, c};
    renderer.addQuad(q, nullptr, BlendFunc::normal(), getGlobalZOrder());
}

}  // namespace engine
