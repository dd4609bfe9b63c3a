// Writes src/agent-json.ts, the TypeScript types of the agent's JSON, from the agent's own schema
// (tools/agent/schema/agent.schema.json), which the agent's tests check its answers against: the
// client's types and the agent's answers cannot drift apart. Only the parts of JSON Schema that
// the agent's schema uses are understood; anything else stops the build.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const schemaPath = join(here, "../../../tools/agent/schema/agent.schema.json");
const outPath = join(here, "../src/agent-json.ts");

const schema = JSON.parse(readFileSync(schemaPath, "utf8"));
const known = new Set(["$ref", "type", "enum", "anyOf", "properties", "required",
                       "additionalProperties", "propertyNames", "items", "description",
                       "pattern", "minimum", "minLength"]);

function typeOf(node, where, indent = "") {
  for (const key of Object.keys(node)) {
    if (!known.has(key)) throw new Error(`${where}: "${key}" is not understood`);
  }
  if (node.$ref) return node.$ref.replace(/^#\/\$defs\//, "");
  if (node.enum) return node.enum.map((v) => JSON.stringify(v)).join(" | ");
  if (node.anyOf) {
    return node.anyOf.map((n, i) => typeOf(n, `${where}[${i}]`, indent)).join(" | ");
  }
  if (Array.isArray(node.type)) {
    return node.type.map((t) => typeOf({ ...node, type: t }, where, indent)).join(" | ");
  }
  switch (node.type) {
    case "string": return "string";
    case "integer": case "number": return "number";
    case "boolean": return "boolean";
    case "null": return "null";
    case "array":
      return `Array<${node.items ? typeOf(node.items, where + "[]", indent) : "unknown"}>`;
    case "object": return objectType(node, where, indent);
    default: throw new Error(`${where}: no type`);
  }
}

function comment(description, indent) {
  return description ? `${indent}/** ${description} */\n` : "";
}

function objectType(node, where, indent) {
  const extra = node.additionalProperties;
  if (!node.properties) {
    if (extra && typeof extra === "object") {
      const value = typeOf(extra, where + "[*]");
      const key = node.propertyNames ? typeOf(node.propertyNames, where) : "string";
      return `{ [key in ${key}]?: ${value} }`;
    }
    return "Record<string, unknown>";
  }
  const required = new Set(node.required ?? []);
  const inner = indent + "  ";
  const fields = Object.entries(node.properties).map(([name, field]) =>
    comment(field.description, inner) +
    `${inner}${name}${required.has(name) ? "" : "?"}: ${typeOf(field, `${where}.${name}`, inner)};`);
  return `{\n${fields.join("\n")}\n${indent}}`;
}

let out = "// Made by scripts/schema-types.mjs from the agent's schema at every build: do not edit.\n";
for (const [name, node] of Object.entries(schema.$defs)) {
  out += `\n${comment(node.description, "")}export type ${name} = ${typeOf(node, name)};\n`;
}
writeFileSync(outPath, out);
