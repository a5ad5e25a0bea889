// The geometry pass: from the meshes as read to one list of meshes per level of detail, each
// mesh with compact vertex and texture-coordinate lists, scaled with the Y axis negated,
// texture coordinates in texels, its centre, radius and normals; and the model's radius.
#pragma once

#include "model/model.h"

namespace kesh {

// Builds `model.lodMeshes` (one list of meshes per LOD level, one mesh per source mesh) and
// `model.radius` from `model.meshes`, scaling vertices by `scale` with the Y axis negated.
// The source meshes keep their values but for the `remap` scratch of their vertices and
// texture coordinates.
void ConvertGeometry(OptModel& model, float scale);

// Midpoint of the bounding box of the vertices, with the box starting from the limits
// +-9999 (so coordinates beyond them are clamped); (0, 0, 0) without vertices.
void ComputeCenter(OptMesh& mesh);
// Length of the vector of the largest absolute coordinate on each axis; 0 without vertices.
void ComputeRadius(OptMesh& mesh);
// Sets the unit normal of every face from its corners (0, 0, 0 for a degenerate face).
void ComputeFaceNormals(OptMesh& mesh);
// Fills `normals`, one per vertex, from the face normals; does nothing when it already has
// entries. Needs the face normals.
void ComputeVertexNormals(OptMesh& mesh);

// The cross product b x a of two edges: (a.z*b.y - b.z*a.y, a.x*b.z - a.z*b.x, a.y*b.x - a.x*b.y).
Vec3 CrossNormal(const Vec3& a, const Vec3& b);

}  // namespace kesh
