// The project's licence, from the top of the tree, goes into the tarball beside the package.
import { copyFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
copyFileSync(join(here, "../../../LICENSE"), join(here, "../LICENSE"));
